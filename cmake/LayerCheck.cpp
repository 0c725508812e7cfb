// Linked with every object of one library and only what the library declares it depends on: the link
// fails when the library reaches past its layer.
int main() {
    return 0;
}
