// A program linked as the player is, with nothing in it: the shared libraries
// it needs are those the player links. The third-party notices are made from
// them before the player itself is linked, since the player embeds them.
int main() { return 0; }
