// Reading the chunk tree of a 3DS file held in memory. Every read is bounded
// by the file's size, and every chunk by the chunk that contains it.
#pragma once
#include <cstdint>

// A read cursor over a file image. Reads that would pass the end of the
// image read nothing, give zero and leave the cursor at the end.
struct MemBuffer {
    const unsigned char* data;  // first byte of the file image; not owned
    int32_t pos;                // offset of the next byte to read, 0..size
    int32_t size;               // bytes in the image, >= 0

    // Bytes left before the end of the image.
    int32_t left() const { return size - pos; }

    uint8_t byte()
    {
        if (left() < 1) return endOfData();
        return data[pos++];
    }
    // Unsigned 16 bits, little-endian.
    uint16_t word()
    {
        if (left() < 2) return endOfData();
        uint16_t lo = data[pos], hi = data[pos + 1];
        pos += 2;
        return uint16_t(lo + 256 * hi);
    }
    // 32 bits, little-endian: the low 16-bit half, then the high half.
    uint32_t dword()
    {
        if (left() < 4) return endOfData();
        uint32_t lo = word();
        uint32_t hi = word();
        return lo + (hi << 16);
    }
    // An IEEE single-precision float stored as a 32-bit value.
    float real();
    // Copies a zero-terminated string that ends before `limit` into `out`
    // (`capacity` bytes, terminator included): a longer string is cut to
    // capacity - 1 bytes, and one that runs into `limit` ends there. The
    // cursor moves past the terminator, or to `limit`.
    void string(char* out, int capacity, int32_t limit);

private:
    uint8_t endOfData()
    {
        pos = size;
        return 0;
    }
};

// One chunk: a 6-byte header (16-bit id, 32-bit length including the
// header), its own data, then its child chunks up to its end.
struct dschunk {
    int32_t length;     // the header's length field, as a signed value
    int32_t endOffset;  // offset just past the chunk, never past its parent
    MemBuffer* buffer;  // the cursor it reads from; not owned
    int32_t id;         // the header's identifier; 0 when no header fitted

    // Opens the top chunk at the cursor, bounded by the end of the image.
    explicit dschunk(MemBuffer* buffer);
    // Opens the next child of `parent` at the cursor, bounded by its end.
    dschunk(MemBuffer* buffer, const dschunk& parent);

    // True while the cursor is before the chunk's end.
    int in() const { return buffer->pos < endOffset; }
    // Bytes of the chunk left after the cursor (0 when none).
    int32_t left() const { return in() ? endOffset - buffer->pos : 0; }
    // False when fewer than 6 bytes remained for the header: then nothing
    // was read, and the chunk reaches to its parent's end, so closing it
    // skips the rest of the parent.
    bool whole() const { return headerRead; }
    // Moves the cursor forward to the chunk's end; a cursor at or past it
    // stays where it is.
    void end()
    {
        if (buffer->pos < endOffset) buffer->pos = endOffset;
    }

private:
    bool headerRead;
    void open(int32_t limit);
};
