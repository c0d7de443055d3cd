// The thread's message queue, as the other parts of the platform post to it.
#pragma once

#include "pm.h"

// True between WinCreateMsgQueue and WinDestroyMsgQueue.
bool QueueExists();

// Queues a message behind those already waiting; FALSE without a queue or when full.
BOOL PostToQueue(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// True when a message with these values is already waiting.
bool QueueHolds(HWND hwnd, ULONG msg, MPARAM mp1);

// Forgets every waiting message.
void DropQueue();
