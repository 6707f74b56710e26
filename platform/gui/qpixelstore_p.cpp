#include "qpixelstore_p.h"

#include <cstring>
#include <mutex>
#include <new>

namespace QPixelStore {

namespace {

// Each block starts with its size, so that a block handed out for a smaller request goes back
// as what it is. The header keeps the pixels 16-byte aligned.
constexpr size_t Header = 16;

// Under AddressSanitizer nothing is kept, so that a use after free of pixels is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t KeptLimit = 0;
#else
constexpr size_t KeptLimit = QPixelStore::Kept;
#endif

struct KeptBlocks
{
    std::mutex lock;
    void* blocks[QPixelStore::Kept + 1] {};
    size_t count { 0 };
};

KeptBlocks& kept()
{
    // Never destroyed: pixmaps held by static objects may be freed after it otherwise would be.
    static KeptBlocks* k = new KeptBlocks;
    return *k;
}

size_t sizeOf(void* block)
{
    size_t size;
    std::memcpy(&size, block, sizeof size);
    return size;
}

} // namespace

void* allocate(size_t bytes)
{
    KeptBlocks& k = kept();
    {
        std::lock_guard<std::mutex> guard(k.lock);
        size_t best = k.count;
        for (size_t i = 0; i < k.count; ++i) {
            const size_t size = sizeOf(k.blocks[i]);
            if (size >= bytes && size - bytes <= bytes / 8 && (best == k.count || size < sizeOf(k.blocks[best])))
                best = i;
        }
        if (best < k.count) {
            void* block = k.blocks[best];
            for (size_t i = best; i + 1 < k.count; ++i)
                k.blocks[i] = k.blocks[i + 1];
            --k.count;
            return static_cast<char*>(block) + Header;
        }
    }
    // A sixty-fourth more, so that a picture's block also takes the decode buffer of a picture
    // of its size (its rows are longer by a filter byte each, and it has a gap in front).
    const size_t size = bytes + bytes / 64;
    void* block = ::operator new(size + Header);
    std::memcpy(block, &size, sizeof size);
    return static_cast<char*>(block) + Header;
}

void release(void* pixels)
{
    if (!pixels)
        return;
    void* block = static_cast<char*>(pixels) - Header;
    void* dropped = nullptr;
    {
        KeptBlocks& k = kept();
        std::lock_guard<std::mutex> guard(k.lock);
        k.blocks[k.count++] = block;
        if (k.count > KeptLimit) {
            dropped = k.blocks[0];
            for (size_t i = 1; i < k.count; ++i)
                k.blocks[i - 1] = k.blocks[i];
            --k.count;
        }
    }
    ::operator delete(dropped);
}

size_t keptBlocks()
{
    KeptBlocks& k = kept();
    std::lock_guard<std::mutex> guard(k.lock);
    return k.count;
}

void dropKept()
{
    KeptBlocks& k = kept();
    std::lock_guard<std::mutex> guard(k.lock);
    for (size_t i = 0; i < k.count; ++i)
        ::operator delete(k.blocks[i]);
    k.count = 0;
}

} // namespace QPixelStore

