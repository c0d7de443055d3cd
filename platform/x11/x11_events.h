// The X events of the windows, turned into messages.
#pragma once

// Reads every event waiting on the connection and turns each into messages.
void ReadX11Events();
