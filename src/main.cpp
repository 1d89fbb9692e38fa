// zaqreader [node] [/C[=speed]]: one call, from the BBS's start of the door to its end.
int main() { return 0; }
