#pragma once
// stb_image, compiled in stb_decode.c with an allocator of ours: blocks of 256 KiB and more (decoded
// pixels, inflate buffers) are mapped on their own, so freeing one gives its memory back at once on
// whichever thread it was decoded (a worker thread's heap would otherwise keep it). Any thread.
#ifdef __cplusplus
extern "C" {
#endif

// RGBA8 pixels, or null (then stbDecodeFailure names why, for this thread's last call).
unsigned char* stbDecodeFile(const char* file, int* width, int* height);
unsigned char* stbDecodeMemory(const unsigned char* data, int size, int* width, int* height);
void stbDecodeFree(void* pixels);
const char* stbDecodeFailure(void);

#ifdef __cplusplus
}
#endif
