#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstddef>

#include <fcntl.h>
#include <unistd.h>

// Fills the file system that holds a directory to its last block with one
// file, which goes again with empty() (and with the filler). For the small
// file systems that zo-netns-run mounts for one test alone.
class Filler {
public:
    explicit Filler(const QString& directory) : path(directory + QStringLiteral("/filler")) {}
    ~Filler() { empty(); }
    Filler(const Filler&) = delete;
    Filler& operator=(const Filler&) = delete;

    // True when the file system is full: the last write was refused for want
    // of space.
    bool fill() const
    {
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0) {
            return false;
        }
        const QByteArray zeros(64 * 1024, '\0');
        int refusal = 0;
        // Large pieces first, then ever smaller ones for the last block.
        for (const int piece : {64 * 1024, 4096, 512, 1}) {
            while (::write(fd, zeros.constData(), std::size_t(piece)) > 0) {
            }
            refusal = errno;
        }
        ::close(fd);
        return refusal == ENOSPC;
    }
    void empty() const { QFile::remove(path); }

private:
    QString path;
};
