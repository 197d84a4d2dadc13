/*
 * Writes a zip archive straight to a device as its entries are given. Each entry's local header
 * goes out when it starts; a stored entry's data follows at once, while a deflated entry's bytes
 * pass through a raw deflate stream into one reused output buffer, with the CRC and sizes summed
 * on the way and written after the data in a descriptor. m_entries keeps each entry's fields and
 * offset so that Finish can write the central directory and the end record. Calls must come as
 * AddStored, or BeginEntry, Write and EndEntry, any number of times, then Finish; a call out of
 * that order, or any call after a failure, returns false.
 */
#include "statistics/zipstream.h"

#include <QIODevice>

#include <limits>
#include <zlib.h>

namespace
{
constexpr quint32 LocalSignature = 0x04034b50;
constexpr quint32 DescriptorSignature = 0x08074b50;
constexpr quint32 CentralSignature = 0x02014b50;
constexpr quint32 EndSignature = 0x06054b50;
constexpr quint16 VersionNeeded = 20;
// The high byte 3 names Unix as the creator; the low byte is the zip version 2.0, the same one
// needed to extract.
constexpr quint16 MadeOnUnix = (3 << 8) | VersionNeeded;
constexpr quint16 Stored = 0;
constexpr quint16 Deflated = 8;
// The sizes and checksum follow the data; the name is UTF-8.
constexpr quint16 SizesAfterData = 1 << 3;
constexpr quint16 Utf8Name = 1 << 11;
// Without the 64-bit extension, sizes and offsets stop here.
constexpr quint64 Limit = std::numeric_limits<quint32>::max();
// A year's export is mostly the same markup again and again: the fastest level packs it nearly as
// well as the default, in a fraction of the time.
constexpr int Level = Z_BEST_SPEED;
// A negative window size makes deflate write bare data with no zlib header or trailer, which is
// the form a zip entry holds.
constexpr int RawWindowBits = -MAX_WBITS;
constexpr int MemoryLevel = 8;
constexpr qsizetype OutChunk = 256 * 1024;
// DOS dates count years from 1980; an earlier or invalid moment leaves both the date and the time
// zero.
constexpr int DosYearBase = 1980;

// Zip fields are little-endian: the low byte goes first.
void Put16(QByteArray &Out, quint16 Value)
{
    Out.append(char(Value & 0xFF)).append(char(Value >> 8));
}

void Put32(QByteArray &Out, quint32 Value)
{
    Put16(Out, quint16(Value & 0xFFFF));
    Put16(Out, quint16(Value >> 16));
}

quint32 Crc(quint32 Running, QByteArrayView Data)
{
    // zlib takes at most 4 GB at a time; the archive's entries stay below that anyway.
    return quint32(crc32_z(Running, reinterpret_cast<const Bytef *>(Data.data()), size_t(Data.size())));
}
} // namespace

struct ZipStream::Deflater
{
    z_stream Stream{};
    bool Open = false;

    ~Deflater()
    {
        if (Open) {
            deflateEnd(&Stream);
        }
    }
};

ZipStream::ZipStream(QIODevice *Device, const QDateTime &Moment)
    : m_device(Device)
{
    const QDate date = Moment.date();
    const QTime time = Moment.time();
    if (date.isValid() && date.year() >= DosYearBase) {
        // The year offset takes bits 9 to 15, the month bits 5 to 8 and the day bits 0 to 4; a
        // year offset of 10, month 3 and day 15 give 5120 + 96 + 15 = 5231.
        m_dosDate = quint16(((date.year() - DosYearBase) << 9) | (date.month() << 5) | date.day());
        // Seconds are stored halved, so 59 seconds is stored as 29 and reads back as 58.
        m_dosTime = quint16((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
    }
}

ZipStream::~ZipStream() = default;

QString ZipStream::ErrorString() const
{
    return m_error;
}

bool ZipStream::Fail(const QString &Reason)
{
    // Only the first reason is kept, so ErrorString names the failure that began the chain.
    if (m_error.isEmpty()) {
        m_error = Reason;
    }
    return false;
}

bool ZipStream::Put(QByteArrayView Bytes)
{
    if (!m_error.isEmpty()) {
        return false;
    }
    if (m_device->write(Bytes.data(), Bytes.size()) != Bytes.size()) {
        return Fail(m_device->errorString());
    }
    m_written += quint64(Bytes.size());
    // Offsets and sizes are 32-bit fields, so once the total passes Limit the archive fails even
    // though these bytes went out.
    return m_written <= Limit || Fail(QStringLiteral("архив больше 4 ГБ"));
}

void ZipStream::PutEntryFields(QByteArray &Out, const Entry &Item) const
{
    Put16(Out, VersionNeeded);
    Put16(Out, Item.Flags);
    Put16(Out, Item.Method);
    Put16(Out, m_dosTime);
    Put16(Out, m_dosDate);
    Put32(Out, Item.Crc);
    Put32(Out, quint32(Item.Packed));
    Put32(Out, quint32(Item.Size));
    Put16(Out, quint16(Item.Name.size()));
    // No extra field.
    Put16(Out, 0);
}

QByteArray ZipStream::LocalHeader(const Entry &Item) const
{
    QByteArray header;
    Put32(header, LocalSignature);
    PutEntryFields(header, Item);
    return header + Item.Name;
}

bool ZipStream::AddStored(const QString &Name, const QByteArray &Data)
{
    if (!m_error.isEmpty() || m_deflater) {
        return Fail(QStringLiteral("запись архива нарушена"));
    }
    Entry item;
    item.Name = Name.toUtf8();
    item.Method = Stored;
    item.Flags = Utf8Name;
    item.Crc = Crc(0, Data);
    item.Packed = quint64(Data.size());
    item.Size = quint64(Data.size());
    // The offset is taken before the header is written: the directory must point to where the
    // local header starts.
    item.Offset = m_written;
    m_entries.push_back(item);
    return Put(LocalHeader(item)) && Put(Data);
}

bool ZipStream::BeginEntry(const QString &Name)
{
    if (!m_error.isEmpty() || m_deflater) {
        return Fail(QStringLiteral("запись архива нарушена"));
    }
    Entry item;
    item.Name = Name.toUtf8();
    item.Method = Deflated;
    item.Flags = Utf8Name | SizesAfterData;
    // The CRC of no bytes is the starting value that each Write extends.
    item.Crc = Crc(0, {});
    item.Offset = m_written;
    m_entries.push_back(item);
    // m_deflater is set before its initialisation, so a failed start leaves it set and later calls
    // fail; the destructor ends the stream only once Open is true.
    m_deflater = std::make_unique<Deflater>();
    if (deflateInit2(&m_deflater->Stream, Level, Z_DEFLATED, RawWindowBits, MemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        return Fail(QStringLiteral("не удалось начать сжатие"));
    }
    m_deflater->Open = true;
    m_out.resize(OutChunk);
    return Put(LocalHeader(item));
}

bool ZipStream::Deflate(QByteArrayView Data, bool Last)
{
    z_stream &stream = m_deflater->Stream;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(Data.data()));
    stream.avail_in = uInt(Data.size());
    const int flush = Last ? Z_FINISH : Z_NO_FLUSH;
    int result = Z_OK;
    do {
        stream.next_out = reinterpret_cast<Bytef *>(m_out.data());
        stream.avail_out = uInt(m_out.size());
        result = deflate(&stream, flush);
        if (result == Z_STREAM_ERROR) {
            return Fail(QStringLiteral("ошибка сжатия"));
        }
        const qsizetype produced = m_out.size() - qsizetype(stream.avail_out);
        if (!Put(QByteArrayView(m_out.constData(), produced))) {
            return false;
        }
        // Packed counts only compressed bytes, which is what the descriptor and the directory
        // report.
        m_entries.back().Packed += quint64(produced);
    } while (stream.avail_out == 0 || (Last && result != Z_STREAM_END));
    return true;
}

bool ZipStream::Write(QByteArrayView Data)
{
    if (!m_error.isEmpty() || !m_deflater) {
        return Fail(QStringLiteral("запись архива нарушена"));
    }
    Entry &item = m_entries.back();
    item.Crc = Crc(item.Crc, Data);
    item.Size += quint64(Data.size());
    // The size is checked before any byte is deflated, so an entry of 4 GB or more never reaches
    // the device.
    if (item.Size > Limit) {
        return Fail(QStringLiteral("архив больше 4 ГБ"));
    }
    return Data.isEmpty() || Deflate(Data, false);
}

bool ZipStream::EndEntry()
{
    if (!m_error.isEmpty() || !m_deflater) {
        return Fail(QStringLiteral("запись архива нарушена"));
    }
    // The deflater is freed whether or not finishing worked, so a later BeginEntry is not refused
    // for it.
    const bool deflated = Deflate({}, true);
    m_deflater.reset();
    m_out.clear();
    if (!deflated) {
        return false;
    }
    const Entry &item = m_entries.back();
    QByteArray descriptor;
    Put32(descriptor, DescriptorSignature);
    Put32(descriptor, item.Crc);
    // The local header carried a zero CRC and zero sizes under SizesAfterData, so the real values
    // go here.
    Put32(descriptor, quint32(item.Packed));
    Put32(descriptor, quint32(item.Size));
    return Put(descriptor);
}

bool ZipStream::Finish()
{
    if (!m_error.isEmpty() || m_deflater) {
        return Fail(QStringLiteral("запись архива нарушена"));
    }
    // The directory starts at the current length, and the end record needs that offset.
    const quint64 start = m_written;
    QByteArray directory;
    for (const Entry &item : m_entries) {
        Put32(directory, CentralSignature);
        Put16(directory, MadeOnUnix);
        PutEntryFields(directory, item);
        // No comment, disk 0, no attributes.
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, quint32(item.Offset));
        directory += item.Name;
    }
    QByteArray end;
    Put32(end, EndSignature);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, quint16(m_entries.size()));
    Put16(end, quint16(m_entries.size()));
    Put32(end, quint32(directory.size()));
    Put32(end, quint32(start));
    Put16(end, 0);
    return Put(directory) && Put(end);
}
