// Qt's network threads may still be running when the test process exits;
// OpenSSL then never gets to free their per-thread state (error queues,
// handshake leftovers), and LeakSanitizer reports it now and then. Those
// blocks are the library's, not ours: left out of the leak report of the
// application tests only.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libcrypto.so\nleak:libssl.so\n";
}
