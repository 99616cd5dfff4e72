// Leaks of Qt 6.4's own that the tests which play videos and cut transfers would otherwise report on
// Qt's behalf; compiled into those test programs only, so every other leak still fails them.
// - Qt's FFmpeg media backend opens its decoders with an options dictionary it never frees.
// - Qt's HTTP backend leaves a reply's parser and channel objects behind when the transfer ends
//   while its answer is still being read, as the gallery's tests do when a screen closes.
// Qt's libraries have no frame pointers: the allocation stacks reach them only with the slow
// unwinder.
#ifdef __SANITIZE_ADDRESS__
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libffmpegmediaplugin.so\n"
           "leak:libQt6Network.so\n";
}
#endif
