// The read-ahead thread: it waits on the socket and on a wake-up descriptor, so that stopping
// never waits for a datagram that may not come, and it keeps at most a few datagrams queued.
#include "platform/rtnl/read_ahead.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform::rtnl {
namespace {

// Enough to keep the reader busy while the caller handles one; each is at most 32 KiB.
constexpr std::size_t kQueueDepth = 4;

}  // namespace

// Counts the CPUs the calling thread may run on, not those the machine has. A failed query counts
// as no, which merely leaves the reply to be read directly.
bool readAheadPays()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    return ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 1;
}

// Walks the datagram message by message and stops at the first one that settles the answer. A
// datagram holding only multipart records, or nothing at all, gives false, so more is expected.
bool endsReply(Bytes datagram)
{
    while (!datagram.empty()) {
        const std::optional<nlmsghdr> header = readMessageHeader(datagram);
        if (!header || header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR
            || (header->nlmsg_flags & NLM_F_MULTI) == 0)
            return true;
        // Messages start on 4-byte boundaries: a length of 30 advances 32 bytes. The last message
        // may come without its padding, and the minimum then keeps subspan within the 30 bytes
        // that are left.
        datagram = datagram.subspan(std::min<std::size_t>(NLMSG_ALIGN(header->nlmsg_len), datagram.size()));
    }
    return false;
}

ReadAheadTransport::ReadAheadTransport(Transport& inner, int fd, std::size_t directDatagrams)
    : inner_(inner), fd_(fd), directDatagrams_(directDatagrams)
{
}

// The thread uses this object's members and must be joined before they go; destroying a joinable
// std::thread would also end the process.
ReadAheadTransport::~ReadAheadTransport()
{
    stopReader();
}

std::optional<NetlinkError> ReadAheadTransport::send(std::span<const std::uint8_t> message)
{
    // Must come before the send, or the old reader could take datagrams of the new reply. It also
    // sets the count of direct datagrams back to 0.
    stopReader();
    return inner_.send(message);
}

bool ReadAheadTransport::waitForQueued()
{
    std::unique_lock lock(mutex_);
    // What was queued before the reader stopped is still handed out, since false needs both an
    // empty queue and a finished reader. A true result stays true after the lock is released,
    // because only the caller's side removes entries.
    changed_.wait(lock, [this] { return !queue_.empty() || !reading_; });
    return !queue_.empty();
}

Datagram ReadAheadTransport::peek()
{
    // A reader that stopped at what it took for the reply's end leaves any more to the socket.
    if (ahead_ && !waitForQueued())
        stopReader();
    if (!ahead_)
        return inner_.peek();
    std::lock_guard lock(mutex_);
    Datagram next = queue_.front().datagram;
    if (next.size > 0)
        next.size = static_cast<long>(queue_.front().bytes.size());
    return next;
}

Datagram ReadAheadTransport::receive(std::span<std::uint8_t> buffer)
{
    if (ahead_ && !waitForQueued())
        stopReader();
    if (!ahead_) {
        const Datagram datagram = inner_.receive(buffer);
        // The increment stands last, so only intact kernel datagrams that leave the reply open are
        // counted. With a limit of 3, the third one starts the reader. Testing for equality means
        // that a failed start is not tried again during the same reply.
        if (datagram.size > 0 && !datagram.truncated && datagram.senderPort == 0
            && !endsReply(buffer.first(static_cast<std::size_t>(datagram.size))) && ++direct_ == directDatagrams_)
            startReader();
        return datagram;
    }
    Received received;
    {
        std::lock_guard lock(mutex_);
        received = std::move(queue_.front());
        queue_.pop_front();
    }
    // Taking an entry makes room, and the reader may be asleep in readRest waiting for just that.
    changed_.notify_all();
    Datagram datagram = received.datagram;
    if (datagram.size > 0) {
        const std::size_t copied = std::min(received.bytes.size(), buffer.size());
        std::memcpy(buffer.data(), received.bytes.data(), copied);
        // With 100 bytes queued and a buffer of 60, the caller gets 60 bytes marked as truncated,
        // and the rest is dropped.
        datagram.truncated = datagram.truncated || copied < received.bytes.size();
        datagram.size = static_cast<long>(copied);
    }
    return datagram;
}

void ReadAheadTransport::startReader()
{
    if (!wake_)
        wake_.reset(::eventfd(0, EFD_CLOEXEC));
    if (!wake_)
        return;  // read on without a reader
    // The reader takes no signals: they stay with the thread that handles them.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    // A new thread inherits its creator's signal mask, so everything is blocked across the
    // creation and the caller's mask is put back afterwards, also when no thread could be made.
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
        stopping_ = false;
        // Set before the thread exists; otherwise waitForQueued could find an empty queue and no
        // reader, and give up at once.
        reading_ = true;
        reader_ = std::thread([this] {
            readRest();
            // Changing the flag under the lock keeps a waiter from missing the wake-up between
            // testing its condition and falling asleep.
            std::lock_guard lock(mutex_);
            reading_ = false;
            changed_.notify_all();
        });
        ahead_ = true;
    } catch (const std::system_error&) {
        // No thread to be had: the caller reads the rest itself.
        reading_ = false;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// The reader can be asleep in two places, so both are woken: the condition variable for a full
// queue, the eventfd for poll. After the join, the eventfd is read back to zero, or the next
// reader would stop at once. Datagrams still queued are discarded.
void ReadAheadTransport::stopReader()
{
    if (reader_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        const std::uint64_t one = 1;
        (void)!::write(wake_.get(), &one, sizeof one);
        reader_.join();
        std::uint64_t count;
        (void)!::read(wake_.get(), &count, sizeof count);
    }
    queue_.clear();
    ahead_ = false;
    direct_ = 0;
}

void ReadAheadTransport::readRest()
{
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // Only this thread adds entries, so the room found here is still there when the
            // datagram is pushed later.
            changed_.wait(lock, [this] { return stopping_ || queue_.size() < kQueueDepth; });
            if (stopping_)
                return;
        }
        pollfd waits[2] = {{fd_, POLLIN, 0}, {wake_.get(), POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            Received failed{{-1, errno, false, 0}, {}};
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(failed));
            changed_.notify_all();
            return;
        }
        // Stopping wins over a datagram that is ready at the same time, which then stays on the
        // socket.
        if (waits[1].revents != 0)
            return;
        Received received;
        received.datagram = inner_.peek();
        if (received.datagram.size < 0 && received.datagram.err == EINTR)
            continue;
        if (received.datagram.size >= 0) {
            received.bytes.resize(static_cast<std::size_t>(received.datagram.size));
            received.datagram = inner_.receive(received.bytes);
            if (received.datagram.size < 0 && received.datagram.err == EINTR)
                continue;
            received.bytes.resize(static_cast<std::size_t>(std::max(received.datagram.size, 0L)));
        }
        const Datagram datagram = received.datagram;
        // Failures and empty or truncated datagrams are queued too, so the caller sees them in
        // order, and then end the thread. A datagram from another sender never counts as the
        // reply's end, whatever it holds.
        const bool last = datagram.size <= 0 || datagram.truncated
                          || (datagram.senderPort == 0 && endsReply(received.bytes));
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(received));
        }
        changed_.notify_all();
        if (last)
            return;
    }
}

}  // namespace platform::rtnl
