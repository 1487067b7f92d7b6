// TAR archives compressed as a whole: "x.tar.gz" and "x.tgz" by gzip, "x.tar.Z" and
// "x.taz" by compress, "x.tar.xz" and "x.txz" by xz, "x.tar.bz2", "x.tbz2" and "x.tbz" by
// bzip2, "x.tar.zst" and "x.tzst" by zstd, "x.tar.lz" and "x.tlz" by lzip, "x.tar.lzma" by
// lzma. The compressed bytes are decoded as the TAR walk asks for them, so nothing is
// unpacked to disk and the memory taken does not grow with the archive's size (only the
// decoder's window, which its format bounds: at most 64 MiB for what xz -9 writes). The
// walk itself is the TAR reader's.
//
// gzip (zlib): one or more members, each a header, deflate data and a trailer of CRC-32
// and length, which zlib checks; a member ends where its trailer does, and bytes after
// the last member that do not begin another (1F 8B) are padding and ignored, as gzip does.
//
// The others go through libarchive's decoding filter over its "raw" format, which hands
// out the decoded stream as one entry. compress has LZW codes to the end of the file,
// without any check value; xz, bzip2, zstd and lzip check their data as they go.

#include "listing/archivefile.h"
#include "listing/listarchive.h"
#include "listing/readers.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <new>

namespace {
constexpr quint8 kMagic0 = 0x1F;
constexpr quint8 kGzipMagic1 = 0x8B;
constexpr quint8 kCompressMagic1 = 0x9D;

// How each compression's data begin (lzma's "alone" format has no magic: libarchive's
// bidding tells it by its header's values).
struct FilterMagic {
    TarCompression compression;
    const char *magic;
    int size;
};
const FilterMagic kFilterMagics[] = {
    {TarCompression::Xz, "\xFD" "7zXZ\0", 6},
    {TarCompression::Bzip2, "BZh", 3},
    {TarCompression::Zstd, "\x28\xB5\x2F\xFD", 4},
    {TarCompression::Lzip, "LZIP", 4},
};
// The lzma header: properties, dictionary size, unpacked size.
constexpr qint64 kLzmaHeaderSize = 13;
constexpr qint64 kLzmaBidBytes = 1 << 16;

// The compressed file is handed to a decoder in pieces of this many bytes, so that the
// pages it has passed can leave memory.
constexpr qint64 kInputPiece = 1 << 20;
// Decoded bytes come in pieces of this many bytes.
constexpr qint64 kOutputPiece = 1 << 18;

// Where the decoding stopped, and why.
[[noreturn]] void DecodeFailed(const QString &why, qint64 tarOffset)
{
    throw ListingError(QStringLiteral("The compressed TAR archive is damaged or cut short: %1 (after %2 "
                                      "bytes of the TAR archive). The members before it are "
                                      "listed.")
                           .arg(why)
                           .arg(tarOffset));
}

// Hands out the decoded bytes a piece at a time.
class Decoder {
public:
    virtual ~Decoder() = default;
    // The next decoded piece; false at the end. Damage throws ListingError, but only once
    // every byte decoded before it was handed out. `tarOffset` is how many bytes came so
    // far, for the message.
    virtual bool Next(const uchar *&piece, qint64 &size, qint64 tarOffset) = 0;
    // Where the compressed bytes that the decoder still needs begin.
    virtual qint64 InputPassed() const = 0;
};

class GzipDecoder : public Decoder {
public:
    explicit GzipDecoder(const ArchiveFile &file) : m_file(file), m_out(kOutputPiece, '\0')
    {
        // 16 + 15: a gzip header and trailer around deflate data with a 32 KB window.
        if (inflateInit2(&m_stream, 16 + MAX_WBITS) != Z_OK)
            throw std::bad_alloc();
    }
    ~GzipDecoder() override { inflateEnd(&m_stream); }
    GzipDecoder(const GzipDecoder &) = delete;
    GzipDecoder &operator=(const GzipDecoder &) = delete;

    bool Next(const uchar *&piece, qint64 &size, qint64 tarOffset) override
    {
        for (;;) {
            if (!m_failure.isEmpty())
                DecodeFailed(m_failure, tarOffset);
            if (m_ended)
                return false;
            Feed();
            const uInt before = m_stream.avail_in;
            m_stream.next_out = reinterpret_cast<Bytef *>(m_out.data());
            m_stream.avail_out = uInt(m_out.size());
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            size = qint64(m_out.size()) - m_stream.avail_out;
            piece = reinterpret_cast<const uchar *>(m_out.constData());
            switch (result) {
            case Z_OK:
                break;
            case Z_STREAM_END:
                NextMember();
                break;
            case Z_BUF_ERROR:
                // No progress: the input ran out inside a member.
                if (size == 0 && m_stream.avail_in == before)
                    m_failure = QStringLiteral("the compressed data end in the middle of a member");
                break;
            case Z_MEM_ERROR:
                throw std::bad_alloc();
            default:
                m_failure = m_stream.msg ? QString::fromLatin1(m_stream.msg)
                                         : QStringLiteral("the compressed data are invalid");
                break;
            }
            if (size > 0)
                return true;
        }
    }

    qint64 InputPassed() const override { return m_inputPos - qint64(m_stream.avail_in); }

private:
    qint64 InputLeft() const { return m_file.size() - m_inputPos; }

    void Feed()
    {
        if (m_stream.avail_in > 0 || InputLeft() == 0)
            return;
        const qint64 length = qMin(kInputPiece, InputLeft());
        m_stream.next_in = const_cast<Bytef *>(m_file.data() + m_inputPos);
        m_stream.avail_in = uInt(length);
        m_inputPos += length;
    }

    // A member's trailer held: another member may follow.
    void NextMember()
    {
        const qint64 at = InputPassed();
        if (m_file.has(at, 2) && m_file.data()[at] == kMagic0 && m_file.data()[at + 1] == kGzipMagic1) {
            inflateReset(&m_stream);
            return;
        }
        m_ended = true;
    }

    const ArchiveFile &m_file;
    z_stream m_stream{};
    QByteArray m_out;
    qint64 m_inputPos = 0; // the next byte of the compressed file not yet given to zlib
    bool m_ended = false;
    QString m_failure; // damage found after the last piece handed out
};

struct ArchiveFree {
    void operator()(archive *a) const { archive_read_free(a); }
};

// Adds libarchive's decoding filter for one compression.
void SupportFilter(archive *a, TarCompression compression)
{
    switch (compression) {
    case TarCompression::Compress:
        archive_read_support_filter_compress(a);
        break;
    case TarCompression::Xz:
        archive_read_support_filter_xz(a);
        break;
    case TarCompression::Bzip2:
        archive_read_support_filter_bzip2(a);
        break;
    case TarCompression::Zstd:
        archive_read_support_filter_zstd(a);
        break;
    case TarCompression::Lzip:
        archive_read_support_filter_lzip(a);
        break;
    case TarCompression::Lzma:
        archive_read_support_filter_lzma(a);
        break;
    case TarCompression::None:
    case TarCompression::Gzip:
        break;
    }
}

// Whether libarchive's lzma filter takes the file's first bytes for an lzma header.
bool LzmaBids(const ArchiveFile &file)
{
    if (!file.has(0, kLzmaHeaderSize))
        return false;
    std::unique_ptr<archive, ArchiveFree> a(archive_read_new());
    if (!a)
        throw std::bad_alloc();
    archive_read_support_filter_lzma(a.get());
    archive_read_support_format_raw(a.get());
    archive_entry *entry = nullptr;
    return archive_read_open_memory(a.get(), file.data(), size_t(qMin(file.size(), kLzmaBidBytes))) == ARCHIVE_OK
           && archive_read_next_header(a.get(), &entry) == ARCHIVE_OK
           && archive_filter_code(a.get(), 0) == ARCHIVE_FILTER_LZMA;
}

// Every compression but gzip, decoded by libarchive's filter for it.
class FilterDecoder : public Decoder {
public:
    FilterDecoder(const ArchiveFile &file, TarCompression compression)
        : m_file(file), m_archive(archive_read_new())
    {
        if (!m_archive)
            throw std::bad_alloc();
        archive *a = m_archive.get();
        SupportFilter(a, compression);
        archive_read_support_format_raw(a);
        archive_entry *entry = nullptr;
        if (archive_read_open(a, this, nullptr, &FilterDecoder::Input, nullptr) != ARCHIVE_OK
            || archive_read_next_header(a, &entry) != ARCHIVE_OK) {
            Failed(0);
        }
    }

    bool Next(const uchar *&piece, qint64 &size, qint64 tarOffset) override
    {
        const void *block = nullptr;
        size_t length = 0;
        la_int64_t offset = 0;
        int result = ARCHIVE_OK;
        do {
            result = archive_read_data_block(m_archive.get(), &block, &length, &offset);
        } while (result == ARCHIVE_OK && length == 0);
        if (result == ARCHIVE_EOF)
            return false;
        if (result != ARCHIVE_OK)
            Failed(tarOffset);
        piece = static_cast<const uchar *>(block);
        size = qint64(length);
        return true;
    }

    qint64 InputPassed() const override { return m_inputPassed; }

private:
    [[noreturn]] void Failed(qint64 tarOffset)
    {
        const char *why = archive_error_string(m_archive.get());
        DecodeFailed(why ? QString::fromLocal8Bit(why)
                         : QStringLiteral("the compressed data are invalid"),
                     tarOffset);
    }

    // The decoder's input: the mapped file, a piece at a time. Once libarchive asks for
    // the next piece it holds no pointer into the ones before.
    static la_ssize_t Input(archive *, void *self, const void **buffer)
    {
        auto *decoder = static_cast<FilterDecoder *>(self);
        const qint64 start = decoder->m_inputPos;
        const qint64 length = qMin(kInputPiece, decoder->m_file.size() - start);
        *buffer = decoder->m_file.data() + start;
        decoder->m_inputPassed = start;
        decoder->m_inputPos = start + length;
        return la_ssize_t(length);
    }

    const ArchiveFile &m_file;
    std::unique_ptr<archive, ArchiveFree> m_archive;
    qint64 m_inputPos = 0;
    qint64 m_inputPassed = 0;
};

// The decoded bytes, as the TAR walk reads them. Each decoded piece is told to `report`, so
// that a long member (gigabytes decoded without a header between) still shows progress and
// hears a request to stop.
class DecodedTarSource : public TarSource {
public:
    DecodedTarSource(Decoder &decoder, EntryReport &report) : m_decoder(decoder), m_report(report) {}

    const uchar *Read(qint64 length, qint64 &got) override
    {
        if (Available() == 0)
            Fill();
        if (Available() >= length || m_ended) {
            // The bytes lie in one decoded piece: handed out in place.
            got = qMin(Available(), length);
            const uchar *start = m_piece + m_used;
            Take(got);
            return start;
        }
        // The bytes span pieces: gathered into a buffer of their own.
        m_gather.clear();
        while (m_gather.size() < length) {
            if (Available() == 0 && !Fill())
                break;
            const qint64 part = qMin(Available(), length - m_gather.size());
            m_gather.append(reinterpret_cast<const char *>(m_piece + m_used), part);
            Take(part);
        }
        got = m_gather.size();
        return reinterpret_cast<const uchar *>(m_gather.constData());
    }

    const uchar *Peek(qint64 length, qint64 &got) override
    {
        if (length > kTarLookLimit) {
            got = -1;
            return nullptr;
        }
        if (Available() < length && !m_ended) {
            // The bytes still to read become a piece of their own, which the decoded pieces
            // after them join until it is long enough; Read and Skip then go on in it.
            QByteArray ahead(reinterpret_cast<const char *>(m_piece + m_used), Available());
            const uchar *piece = nullptr;
            qint64 size = 0;
            while (ahead.size() < length && m_decoder.Next(piece, size, m_offset + ahead.size()))
                ahead.append(reinterpret_cast<const char *>(piece), size);
            if (ahead.size() < length)
                m_ended = true;
            m_ahead = std::move(ahead);
            m_piece = reinterpret_cast<const uchar *>(m_ahead.constData());
            m_pieceSize = m_ahead.size();
            m_used = 0;
        }
        got = qMin(Available(), length);
        return m_piece + m_used;
    }

    quint64 Skip(quint64 length) override
    {
        quint64 passed = 0;
        while (passed < length) {
            if (Available() == 0 && !Fill())
                break;
            const qint64 part = qint64(qMin<quint64>(quint64(Available()), length - passed));
            Take(part);
            passed += quint64(part);
        }
        return passed;
    }

private:
    qint64 Available() const { return m_pieceSize - m_used; }
    void Take(qint64 count)
    {
        m_used += count;
        m_offset += count;
    }

    // The next decoded piece; false at the end of the stream.
    bool Fill()
    {
        m_used = m_pieceSize = 0;
        if (m_ended || !m_decoder.Next(m_piece, m_pieceSize, m_offset)) {
            m_ended = true;
            m_piece = nullptr;
            m_pieceSize = 0;
            return false;
        }
        m_report.Passed(m_offset);
        return true;
    }

    Decoder &m_decoder;
    EntryReport &m_report;
    const uchar *m_piece = nullptr;
    qint64 m_pieceSize = 0;
    qint64 m_used = 0;   // bytes of the piece already read
    qint64 m_offset = 0; // bytes of the TAR archive read
    bool m_ended = false;
    QByteArray m_gather;
    QByteArray m_ahead; // the bytes a look ahead decoded, read from here before the next piece
};

// Tells the listing which bytes of the compressed file were passed, where the walk tells
// offsets in the decoded TAR archive.
class DecodedReport : public EntryReport {
public:
    DecodedReport(EntryReport &report, const Decoder &decoder)
        : m_report(report), m_decoder(decoder)
    {
    }
    void AddEntry(ArchiveEntry entry) override { m_report.AddEntry(std::move(entry)); }
    void AddNote(const QString &text) override { m_report.AddNote(text); }
    void Passed(qint64) override { m_report.Passed(m_decoder.InputPassed()); }

private:
    EntryReport &m_report;
    const Decoder &m_decoder;
};
} // namespace

TarCompression TarCompressionOf(const ArchiveFile &file)
{
    if (file.has(0, 2) && file.data()[0] == kMagic0) {
        if (file.data()[1] == kGzipMagic1)
            return TarCompression::Gzip;
        if (file.data()[1] == kCompressMagic1)
            return TarCompression::Compress;
    }
    for (const FilterMagic &known : kFilterMagics) {
        if (file.has(0, known.size) && std::memcmp(file.data(), known.magic, size_t(known.size)) == 0)
            return known.compression;
    }
    return LzmaBids(file) ? TarCompression::Lzma : TarCompression::None;
}

bool StartsAsCompressedTar(const ArchiveFile &file)
{
    return TarCompressionOf(file) != TarCompression::None;
}

namespace {
std::unique_ptr<Decoder> DecoderFor(const ArchiveFile &file)
{
    const TarCompression compression = TarCompressionOf(file);
    if (compression == TarCompression::Gzip)
        return std::make_unique<GzipDecoder>(file);
    return std::make_unique<FilterDecoder>(file, compression);
}

// Hears nothing: the first block is decoded only to be looked at.
class NoReport : public EntryReport {
public:
    void AddEntry(ArchiveEntry) override {}
    void AddNote(const QString &) override {}
};
} // namespace

bool DecodesToTar(const ArchiveFile &file)
{
    if (!StartsAsCompressedTar(file))
        return false;
    try {
        const std::unique_ptr<Decoder> decoder = DecoderFor(file);
        NoReport report;
        DecodedTarSource source(*decoder, report);
        qint64 got = 0;
        const uchar *block = source.Read(kTarBlockSize, got);
        return got == kTarBlockSize && IsTarHeaderOrEnd(block);
    } catch (const ListingError &) {
        return false;
    }
}

void ReadCompressedTarEntries(const ArchiveFile &file, EntryReport &report)
{
    const std::unique_ptr<Decoder> decoder = DecoderFor(file);
    DecodedReport decoded(report, *decoder);
    DecodedTarSource source(*decoder, decoded);
    ReadTarEntries(source, decoded);
}
