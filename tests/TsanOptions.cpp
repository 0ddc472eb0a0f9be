// Linked into every test program of a ThreadSanitizer build: stop at the
// first report, and read the deliberate races from the suppression file, also
// when a test program runs outside CTest.
extern "C" const char* __tsan_default_options()
{
    return "halt_on_error=1 suppressions=" KOVWIN_TSAN_SUPPRESSIONS;
}
