#pragma once

#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// A named pipe (mkfifo) at `path`, watched while a test hands it to the
// program: should anything open it for reading and wait there (an open or a
// read of a pipe waits until something writes to it), the watching thread
// opens it for writing and closes it again, which ends the wait with an
// empty file, and notes that it had to. So a test of a pipe refused at once
// ends either way, and readerWaited() tells it failed.
class PipeWatch {
public:
    explicit PipeWatch(const QString& path)
        : made(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0),
          name(QFile::encodeName(path))
    {
        if (made) {
            watcher = std::thread([this] { watch(); });
        }
    }
    ~PipeWatch()
    {
        stop = true;
        if (watcher.joinable()) {
            watcher.join();
        }
    }
    PipeWatch(const PipeWatch&) = delete;
    PipeWatch& operator=(const PipeWatch&) = delete;

    bool isMade() const { return made; }
    // Something had the pipe open for reading and had to be let go.
    bool readerWaited() const { return waited; }

private:
    void watch()
    {
        while (!stop) {
            // Opens only while a reader has the pipe open (ENXIO otherwise).
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                waited = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    const bool made;
    const QByteArray name;
    std::atomic<bool> stop{false};
    std::atomic<bool> waited{false};
    std::thread watcher;
};
