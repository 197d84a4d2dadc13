#pragma once

#include <csignal>
#include <sys/resource.h>

// A disk that fills up, without a mount: while the object lives, no file of the process may grow
// beyond Bytes (its soft size limit), and the signal of a write past it is ignored, so the write
// fails as on a full disk (a short write, then an error).
class FileSizeLimit final
{
public:
    explicit FileSizeLimit(rlim_t Bytes)
    {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = Bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }

    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};
