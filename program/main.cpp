// busybar: a typing and mouse usage meter at the edge of the screen.
int main() { return 90; }
