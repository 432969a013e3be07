// The Firebird client library and its embedded engine keep process-wide caches (character
// set converters, ICU data) until the process ends; LeakSanitizer reports them as leaks of
// whatever test first touched the library. They are not ours, so the Firebird test programs
// suppress leaks allocated inside those libraries.

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfbclient.so\n"
           "leak:libEngine12.so\n"
           "leak:libfbintl.so\n"
           "leak:libicuuc.so\n"
           "leak:libicui18n.so\n";
}
