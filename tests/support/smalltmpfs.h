#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mount.h>

// A small tmpfs mounted over a folder while the object lives (root only), which Fill makes full as a
// disk would be and Free empties again.
class SmallTmpfs final
{
public:
    SmallTmpfs(const QString &Folder, const QByteArray &Size)
        : m_folder(Folder)
        , m_filler(QDir(Folder).filePath(QStringLiteral("filler")))
    {
        const QByteArray options = QByteArray("size=") + Size;
        m_mounted = ::mount("tmpfs", QFile::encodeName(Folder).constData(), "tmpfs", 0, options.constData()) == 0;
    }

    ~SmallTmpfs()
    {
        if (m_mounted) {
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
        }
    }

    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool Mounted() const
    {
        return m_mounted;
    }

    // Writes a filler until the file system takes no more; true once it is full.
    bool Fill() const
    {
        QFile filler(m_filler);
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            return false;
        }
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        return filler.error() != QFileDevice::NoError;
    }

    void Free() const
    {
        QFile::remove(m_filler);
    }

private:
    QString m_folder;
    QString m_filler;
    bool m_mounted = false;
};
