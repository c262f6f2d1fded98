// Small servers on 127.0.0.1 that stand in for rigctld in tests and
// benchmarks, and the real rigctld (the dummy rig) as a child process.
// Every server and child ends with its object, also when a test fails; a
// child is also killed when the test program dies (PR_SET_PDEATHSIG).
#pragma once
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace rigtest {

// A socket listening on 127.0.0.1 (or ::1) at a port the system chose.
inline int Listen(int& port, bool v6 = false) {
  int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_storage st{};
  socklen_t len;
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&st);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_loopback;
    len = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&st);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    len = sizeof *a;
  }
  auto* sa = reinterpret_cast<sockaddr*>(&st);
  if (fd < 0 || ::bind(fd, sa, len) != 0 || ::listen(fd, 8) != 0 ||
      ::getsockname(fd, sa, &len) != 0) {
    if (fd >= 0) ::close(fd);
    port = 0;
    return -1;
  }
  port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&st)->sin6_port
                  : reinterpret_cast<sockaddr_in*>(&st)->sin_port);
  return fd;
}

// A port where nothing listens (bound, then let go).
inline int RefusingPort() {
  int port = 0;
  int fd = Listen(port);
  if (fd >= 0) ::close(fd);
  return port;
}

// Listens and never accepts: connections succeed (the kernel's backlog) and
// nothing ever answers.
struct SilentServer {
  int fd = -1, port = 0;
  SilentServer() { fd = Listen(port); }
  ~SilentServer() {
    if (fd >= 0) ::close(fd);
  }
};

// Serves one connection at a time: each line received is handed to answer,
// whose result is sent back; answer sets close to end the connection after
// sending.
struct ScriptServer {
  using Answer = std::function<std::string(const std::string& line, bool& close)>;
  int fd = -1, port = 0;
  std::atomic<bool> stop{false};
  std::atomic<int> connections{0};
  Answer answer;
  std::thread thread;

  explicit ScriptServer(Answer a, bool v6 = false) : answer(std::move(a)) {
    fd = Listen(port, v6);
    if (fd >= 0) thread = std::thread([this] { Run(); });
  }
  ~ScriptServer() {
    stop = true;
    if (thread.joinable()) thread.join();
    if (fd >= 0) ::close(fd);
  }

  bool Wait(int fdWait) {
    while (!stop) {
      pollfd p{fdWait, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) return true;
    }
    return false;
  }

  void Run() {
    while (Wait(fd)) {
      int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      ++connections;
      std::string in;
      bool close = false;
      while (!close && Wait(c)) {
        char buf[512];
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.append(buf, size_t(n));
        size_t end;
        while (!close && (end = in.find('\n')) != std::string::npos) {
          std::string line = in.substr(0, end);
          in.erase(0, end + 1);
          std::string out = answer(line, close);
          if (!out.empty()) (void)::send(c, out.data(), out.size(), MSG_NOSIGNAL);
        }
      }
      ::close(c);
    }
  }
};

// rigctld's extended answers for a frequency and a mode.
inline std::string RigctldAnswer(const std::string& line, const std::string& hz,
                                 const std::string& mode) {
  if (line == "+f") return "get_freq:\nFrequency: " + hz + "\nRPRT 0\n";
  if (line == "+m") return "get_mode:\nMode: " + mode + "\nPassband: 2400\nRPRT 0\n";
  return "RPRT -4\n";
}

// A child process; killed and reaped with the object.
struct Child {
  pid_t pid = -1;
  explicit Child(const std::vector<std::string>& argv, bool quiet = true) {
    pid = ::fork();
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (quiet) {
        int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
          ::dup2(null, 1);
          ::dup2(null, 2);
        }
      }
      std::vector<char*> a;
      for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
      a.push_back(nullptr);
      ::execvp(a[0], a.data());
      ::_exit(127);
    }
  }
  // Its exit status, waiting at most timeoutMs; -1 when it did not end.
  int Wait(int timeoutMs) {
    for (int waited = 0; pid > 0 && waited <= timeoutMs; waited += 10) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  void Kill() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      pid = -1;
    }
  }
  ~Child() { Kill(); }
};

// True once something accepts connections at 127.0.0.1:port (at most
// timeoutMs).
inline bool WaitListening(int port, int timeoutMs) {
  for (int waited = 0; waited <= timeoutMs; waited += 20) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    if (ok) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The dummy rig of rigctld (model 1) on 127.0.0.1 at a free port.
struct DummyRig {
  int port = 0;
  Child daemon;
  DummyRig() : port(RefusingPort()), daemon(Args(port)) {}
  static std::vector<std::string> Args(int port) {
    return {"rigctld", "-m", "1", "-T", "127.0.0.1", "-t", std::to_string(port)};
  }
  bool Ready() { return daemon.pid > 0 && WaitListening(port, 10'000); }
  // rigctl (model 2: through the daemon) with commands such as F 28400000.
  // A daemon just started may take the connection before it answers; on a
  // busy machine rigctl then gives up, so it is asked a few times.
  bool Set(const std::vector<std::string>& commands) {
    std::vector<std::string> argv = {"rigctl", "-m", "2", "-r",
                                     "127.0.0.1:" + std::to_string(port)};
    argv.insert(argv.end(), commands.begin(), commands.end());
    for (int attempt = 0; attempt < 5; ++attempt) {
      Child c(argv);
      if (c.Wait(10'000) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }
};

} // namespace rigtest
