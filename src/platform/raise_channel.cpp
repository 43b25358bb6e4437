/*
 * Uses a Unix stream socket named after the lock file, served by one background thread that polls
 * the socket together with a wake pipe. Each accepted connection is closed at once, and the
 * callback runs when the peer's uid matches this process's. Listen builds the State and starts the
 * thread. Stop writes to the pipe, joins the thread, closes the handles and removes the socket
 * file. Knock only connects and disconnects.
 */
#include "platform/raise_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace kelvora::platform {

namespace {

std::string SocketPath(const std::string& lockPath) { return lockPath + ".raise"; }

bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The path must be shorter than sun_path, because the zeroed byte after it serves as the
    // terminator.
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

}  // namespace

struct RaiseChannel::State {
    int listener = -1;
    int wake[2] = {-1, -1};
    std::string path;
    std::function<void()> onKnock;
    std::thread thread;

    void Serve() {
        for (;;) {
            // Rebuilt each round because poll overwrites revents.
            pollfd fds[2] = {{listener, POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // Any event on the wake pipe, which only Stop writes, ends the thread before another
            // connection is accepted.
            if (fds[1].revents) return;
            if (!(fds[0].revents & POLLIN)) continue;
            const int peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0) continue;
            // Only another start of the same user may raise the window.
            ucred credentials{};
            socklen_t length = sizeof credentials;
            // SO_PEERCRED gives the uid of the connecting process.
            const bool sameUser =
                getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == getuid();
            // Nothing is read: the connection itself is the knock.
            close(peer);
            if (sameUser && onKnock) onKnock();
        }
    }
};

RaiseChannel::RaiseChannel() = default;

RaiseChannel::~RaiseChannel() { Stop(); }

bool RaiseChannel::Listen(const std::string& lockPath, std::function<void()> onKnock) {
    // A running channel is stopped first, so Listen may be called again.
    Stop();
    auto state = std::make_unique<State>();
    state->path = SocketPath(lockPath);
    state->onKnock = std::move(onKnock);
    sockaddr_un address{};
    if (!FillAddress(state->path, address)) return false;
    state->listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (state->listener < 0) return false;
    // The lock is ours: a socket file left by a copy that was killed is stale.
    unlink(state->path.c_str());
    // Owner-only permissions for the socket file created by bind; the process-wide umask is
    // restored right after.
    const mode_t previous = umask(0077);
    const bool bound = bind(state->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    umask(previous);
    if (!bound || listen(state->listener, 4) != 0 || pipe2(state->wake, O_CLOEXEC) != 0) {
        close(state->listener);
        if (bound) unlink(state->path.c_str());
        return false;
    }
    // The thread gets the raw pointer: the State stays at its heap address when the unique_ptr
    // moves into state_, and Stop joins before freeing it.
    State* raw = state.get();
    state->thread = std::thread([raw] { raw->Serve(); });
    state_ = std::move(state);
    return true;
}

void RaiseChannel::Stop() {
    if (!state_) return;
    const char stop = 's';
    (void)!write(state_->wake[1], &stop, 1);
    // The join comes before the closes, so the thread never polls a closed handle.
    if (state_->thread.joinable()) state_->thread.join();
    close(state_->listener);
    close(state_->wake[0]);
    close(state_->wake[1]);
    unlink(state_->path.c_str());
    state_.reset();
}

bool RaiseChannel::Knock(const std::string& lockPath) {
    sockaddr_un address{};
    if (!FillAddress(SocketPath(lockPath), address)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int rc;
    do {
        // Succeeds once the listener queues the connection, even before the other side accepts it;
        // connect is retried after a signal.
        rc = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    close(fd);
    return rc == 0;
}

}  // namespace kelvora::platform
