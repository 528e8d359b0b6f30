// Linked into every program of the sanitizer build (TH_SANITIZE): defaults of the sanitizer runtime;
// ASAN_OPTIONS in the environment still overrides them one by one.
//
// intercept_tls_get_addr=0. GCC 12's runtime records the extent of each dynamic TLS block (the
// thread-locals of libraries loaded at run time: Mesa's and LLVM's, under GL) by guessing at a header
// that glibc stopped writing in 2.25: a block that happens to start 16 bytes into a page is taken to
// carry {size, start} in the two words before it. Those words are whatever the allocator left there,
// and LeakSanitizer's check at exit then scans the made-up range and its tracer dies ("Tracer caught
// signal 11", after "__tls_get_addr: glibc >=2.19 suspected" in a verbose run). Where the block lands
// depends on the allocations before it — the number of llvmpipe threads, so the cores — which is why
// a GL test failed now and then on two cores only. Not intercepting the call only stops the scan of
// dynamic TLS for roots; our own thread-locals are static TLS, still scanned. (GCC 14 and LLVM 17
// ask the allocator for the block instead of guessing.)
extern "C" __attribute__((used)) const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
