// Loads like the windows module, but holds no factory to make windows with.
extern "C" int veltoModuleWithoutFactory() {
    return 0;
}
