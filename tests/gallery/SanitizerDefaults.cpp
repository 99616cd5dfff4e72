// Qt Multimedia's video window (Qt 6.4) never frees the backing store it paints through, so every
// test that plays a video inside a cell would fail the leak check on Qt's behalf. Qt's libraries have
// no frame pointers: the allocation stacks reach the video window only with the slow unwinder.
#ifdef __SANITIZE_ADDRESS__
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QVideoWindow\n";
}
#endif
