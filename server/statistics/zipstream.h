#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;

// A zip archive written to a device as it goes: an entry's bytes pass once through the deflater
// and out, so that an archive of hundreds of megabytes takes no more memory than one buffer. The
// first failure to write is kept and every later call does nothing.
class ZipStream final
{
public:
    // Entries dated Moment (the archive's resolution: two seconds).
    ZipStream(QIODevice *Device, const QDateTime &Moment);
    ~ZipStream();
    ZipStream(const ZipStream &) = delete;
    ZipStream &operator=(const ZipStream &) = delete;

    // An entry of Data kept as it is, its sizes in its header (the first entry of an OpenDocument
    // file must be so).
    bool AddStored(const QString &Name, const QByteArray &Data);
    // An entry deflated as Write gives its bytes, until EndEntry.
    bool BeginEntry(const QString &Name);
    bool Write(QByteArrayView Data);
    bool EndEntry();
    // The archive's directory; no entry may follow.
    bool Finish();
    // Why the archive could not be written; empty while it could.
    QString ErrorString() const;

private:
    struct Entry
    {
        QByteArray Name;
        quint16 Method = 0;
        quint16 Flags = 0;
        quint32 Crc = 0;
        quint64 Packed = 0;
        quint64 Size = 0;
        quint64 Offset = 0;
    };
    struct Deflater;

    bool Put(QByteArrayView Bytes);
    bool Fail(const QString &Reason);
    bool Deflate(QByteArrayView Data, bool Last);
    // The fields a local header and the directory's record share, from the version needed to the
    // extra field's length.
    void PutEntryFields(QByteArray &Out, const Entry &Item) const;
    QByteArray LocalHeader(const Entry &Item) const;

    QIODevice *m_device;
    quint16 m_dosTime = 0;
    quint16 m_dosDate = 0;
    quint64 m_written = 0;
    std::vector<Entry> m_entries;
    std::unique_ptr<Deflater> m_deflater;
    QByteArray m_out;
    QString m_error;
};
