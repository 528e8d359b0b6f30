/*
 * Decodes pictures from a file or from memory into RGBA8 with stb_image, whose allocations go
 * through the three static functions here. The total size stored in front of each block is what
 * later tells the free whether to unmap the block or hand it to free().
 */
#include "platform/render/stb_decode.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#ifndef __EMSCRIPTEN__
#include <sys/mman.h>
#endif

// Each block starts with its size, padded to keep the caller's bytes 16-byte aligned.
enum { kHeader = 16, kMapFrom = 256 * 1024 };

static void* stbAlloc(size_t n) {
    const size_t total = n + kHeader;
    unsigned char* block = NULL;
#ifndef __EMSCRIPTEN__
    if (total >= kMapFrom) {
        void* m = mmap(NULL, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        block = m == MAP_FAILED ? NULL : (unsigned char*)m;
    } else
#endif
    {
        block = (unsigned char*)malloc(total);
    }
    if (!block) return NULL;
    memcpy(block, &total, sizeof total);
    return block + kHeader;
}

static void stbFree(void* p) {
    if (!p) return;
    unsigned char* block = (unsigned char*)p - kHeader;
    size_t total = 0;
    memcpy(&total, block, sizeof total);
#ifndef __EMSCRIPTEN__
    // This has to be the same test as in stbAlloc(): a request of 262128 bytes makes a total of
    // 262144 and is mapped, while one byte less comes from malloc.
    if (total >= kMapFrom) {
        munmap(block, total);
        return;
    }
#endif
    free(block);
}

static void* stbRealloc(void* p, size_t oldSize, size_t newSize) {
    void* grown = stbAlloc(newSize);
    if (grown && p) memcpy(grown, p, oldSize < newSize ? oldSize : newSize);
    // When the new block cannot be had, the old one stays valid and still belongs to the caller,
    // as with realloc.
    if (grown) stbFree(p);
    return grown;
}

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_MALLOC(n) stbAlloc(n)
#define STBI_FREE(p) stbFree(p)
#define STBI_REALLOC_SIZED(p, oldSize, newSize) stbRealloc(p, oldSize, newSize)
#include <stb_image.h>

unsigned char* stbDecodeFile(const char* file, int* width, int* height) {
    int channels = 0;
    // The 4 asks for four channels whatever the file holds; the file's own count lands in channels
    // and is dropped.
    return stbi_load(file, width, height, &channels, 4);
}

unsigned char* stbDecodeMemory(const unsigned char* data, int size, int* width, int* height) {
    int channels = 0;
    return stbi_load_from_memory(data, size, width, height, &channels, 4);
}

void stbDecodeFree(void* pixels) { stbi_image_free(pixels); }

const char* stbDecodeFailure(void) {
    const char* why = stbi_failure_reason();
    return why ? why : "?";
}
