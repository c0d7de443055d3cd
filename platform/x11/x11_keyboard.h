// Keyboard translation: X key events to WM_CHAR parameters through xkbcommon.
#pragma once

#include <xcb/xcb.h>  // for xcb_connection_t, xcb_key_press_event_t, xcb_generic_event_t

#include "pm.h"

// Sets up XKB for the connection, follows keymap changes and asks for detectable
// auto-repeat; the keymap itself is loaded at the first key event. Without XKB
// keys still come, with no characters.
void SetUpKeyboard(xcb_connection_t* conn);
void TearDownKeyboard();

// Takes an XKB event (a keymap change); false for any other event.
bool HandleKeyboardEvent(const xcb_generic_event_t* event);

// The WM_CHAR parameters of a key press or release.
void X11KeyMessage(const xcb_key_press_event_t* event, bool press, MPARAM* mp1, MPARAM* mp2);

// Forgets which keys are held, when the focus leaves (their releases go elsewhere).
void ForgetX11HeldKeys();
