// Floods the local gateway (127.0.0.1 only) with large bodies, large function payloads,
// idle and half-sent connections and malformed chunk sizes, and prints its resident memory
// before, at the peak of and after each flood, read from /proc/<gateway pid>/status.
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Splits at the first '='. A file that cannot be opened gives an empty map, which main() ends up
// reporting as a missing gateway, because an empty URL yields port 0.
std::map<std::string, std::string> readEnv(const std::string& path)
{
    std::map<std::string, std::string> env;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            env[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return env;
}

// Finds the line that starts with "VmRSS:" and lets stol() skip the padding and stop at the unit.
// Returns -1 when there is no such process or line, which main() uses to check the pid.
long rssKb(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// Returns a blocking connection to the loopback address, which the caller must close, or -1 when
// the connection fails.
int openSocket(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends everything it can (the gateway may refuse early and stop reading); returns the
// status of the first response, 0 when none came.
int exchange(int port, const std::string& head, size_t bodyBytes)
{
    const int fd = openSocket(port);
    if (fd < 0)
        return 0;
    // Limits each blocking call to 60 s, so a gateway that stops reading or never answers cannot
    // hang the thread for good.
    timeval timeout{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    // One 256 KB buffer is sent again and again, so a 49 MB body costs this process little memory.
    // MSG_NOSIGNAL makes a send to a closed connection fail instead of raising SIGPIPE, which
    // would end the program.
    const std::string chunk(256 * 1024, 'x');
    for (size_t sent = 0; sent < bodyBytes;) {
        const size_t n = std::min(chunk.size(), bodyBytes - sent);
        const ssize_t written = ::send(fd, chunk.data(), n, MSG_NOSIGNAL);
        // Ends only the sending. The reply is still read, since an early refusal may already be
        // waiting there.
        if (written <= 0)
            break;
        sent += static_cast<size_t>(written);
    }
    char reply[64] = {};
    const ssize_t got = ::recv(fd, reply, sizeof reply - 1, 0);
    ::close(fd);
    // In "HTTP/1.1 413 ..." the status begins at offset 9 and takes three characters, so shorter
    // replies count as none. The buffer is zeroed and its last byte is never written, so atoi()
    // finds an end.
    return got > 12 ? std::atoi(reply + 9) : 0;
}

// GETs path and reads the whole answer; returns its status when every byte came, else 0.
int download(int port, const std::string& path, const std::string& auth)
{
    const int fd = openSocket(port);
    if (fd < 0)
        return 0;
    // `auth` consists of whole header lines, each with its line break, so the one added here is
    // the blank line that ends the head.
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: x\r\n" + auth + "\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string head;
    std::vector<char> buffer(256 * 1024);
    size_t expected = 0;
    size_t received = 0;
    int status = 0;
    while (true) {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0)
            break;
        received += static_cast<size_t>(n);
        // Until the status is known, the bytes are gathered in `head`, as the head may be split
        // over several reads. Afterwards they are only counted.
        if (status == 0) {
            head.append(buffer.data(), static_cast<size_t>(n));
            const auto end = head.find("\r\n\r\n");
            if (end == std::string::npos)
                continue;
            status = std::atoi(head.c_str() + 9);
            const auto length = head.find("Content-Length: ");
            // The total includes the head: with the blank line found at offset 200 and a
            // Content-Length of 51380224, it is 200 + 4 + 51380224 = 51380428. The 16 is the
            // length of "Content-Length: ".
            expected =
                end + 4 + (length == std::string::npos ? 0 : std::stoul(head.substr(length + 16)));
        }
        if (received >= expected)
            break;
    }
    ::close(fd);
    // `expected` is still 0 if the connection ended before the head was complete, so that case
    // gives 0 as well.
    return received >= expected && expected > 0 ? status : 0;
}

// Runs flood() while sampling the gateway's memory; prints before, peak and settled figures.
template <typename Flood> void measure(const char* name, int pid, Flood flood)
{
    // flood() runs on this thread and returns the text printed in brackets, while a second thread
    // polls the memory.
    const long before = rssKb(pid);
    std::atomic<bool> done = false;
    std::atomic<long> peak = before;
    std::thread sampler([&] {
        while (!done) {
            // Only this thread writes `peak`, so reading it and storing the maximum loses no
            // update. A rise shorter than the 20 ms between samples can go unseen.
            peak = std::max(peak.load(), rssKb(pid));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const std::string outcome = flood();
    done = true;
    sampler.join();
    // Gives the gateway two seconds to release memory before the last figure is read.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::printf("%-44s RSS before %6ld MB, peak %6ld MB, after %6ld MB  (%s)\n", name,
                before / 1024, peak.load() / 1024, rssKb(pid) / 1024, outcome.c_str());
    std::fflush(stdout);
}

// Turns {200, 413, 200} into "2x 200, 1x 413". The map sorts by status, so exchanges without an
// answer (0) come first.
std::string tally(const std::vector<int>& statuses)
{
    std::map<int, int> counts;
    for (const int s : statuses)
        ++counts[s];
    std::string out;
    for (const auto& [status, count] : counts)
        out += (out.empty() ? "" : ", ") + std::to_string(count) + "x " + std::to_string(status);
    return out;
}

// Starts one thread per index and returns when all have ended. The vector has its full size
// beforehand and each thread writes only its own element, so no lock is needed.
std::vector<int> parallel(int count, const std::function<int(int)>& one)
{
    std::vector<int> statuses(static_cast<size_t>(count));
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] { statuses[static_cast<size_t>(i)] = one(i); });
    for (auto& t : threads)
        t.join();
    return statuses;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_gateway_flood DIR/client.env GATEWAY_PID\n");
        return 2;
    }
    auto env = readEnv(argv[1]);
    const int pid = std::atoi(argv[2]);
    const std::string url = env["SUPABASE_URL"];
    // Takes the digits after the last colon, so a URL ending in ":8000" gives 8000. Without a port
    // the text after the scheme's colon starts with slashes and gives 0, which is rejected below.
    const int port = std::atoi(url.substr(url.rfind(':') + 1).c_str());
    const std::string key = env["SUPABASE_ANON_KEY"];
    const std::string auth = "apikey: " + key + "\r\nAuthorization: Bearer " + key + "\r\n";
    if (port <= 0 || rssKb(pid) < 0) {
        std::fprintf(stderr, "no gateway at %s (pid %d)\n", url.c_str(), pid);
        return 1;
    }

    // Together the bodies come to 784 MB, so the peak shows whether uploads are held in memory.
    // Each goes to its own object name, and x-upsert lets a later run overwrite them.
    measure("16 parallel 49 MB uploads", pid, [&] {
        return tally(parallel(16, [&](int i) {
            const size_t bytes = 49u * 1024 * 1024;
            return exchange(port,
                            "POST /storage/v1/object/attachments/flood/" + std::to_string(i) +
                                ".bin HTTP/1.1\r\nHost: x\r\n" + auth +
                                "x-upsert: true\r\nContent-Type: application/octet-stream\r\n"
                                "Content-Length: " +
                                std::to_string(bytes) + "\r\n\r\n",
                            bytes);
        }));
    });

    // This object is stored outside measure(), so that its upload does not show up in the figures
    // of the downloads.
    const size_t big = 49u * 1024 * 1024;
    exchange(port,
             "POST /storage/v1/object/attachments/flood/big.bin HTTP/1.1\r\nHost: x\r\n" + auth +
                 "Content-Type: application/octet-stream\r\nContent-Length: " +
                 std::to_string(big) + "\r\n\r\n",
             big);
    measure("16 parallel downloads of a 49 MB object", pid, [&] {
        return tally(parallel(16, [&](int) {
            return download(port, "/storage/v1/object/public/attachments/flood/big.bin", auth);
        }));
    });

    measure("400 function calls of 1 MB, 16 at a time", pid, [&] {
        std::vector<int> all;
        // 25 rounds of 16 make the 400 calls. parallel() waits for its threads, so a round starts
        // only after the one before has been answered.
        for (int round = 0; round < 25; ++round) {
            auto statuses = parallel(16, [&](int) {
                const std::string text(1000 * 1000, 'y');
                // The filler needs no JSON escaping. The 46 characters around it make the body
                // 1,000,046 bytes, and Content-Length is taken from the finished string.
                const std::string body =
                    R"({"type":"follow","toUserId":"flood","body":")" + text + "\"}";
                const int fd = openSocket(port);
                if (fd < 0)
                    return 0;
                const std::string request = "POST /functions/v1/push-notification HTTP/1.1\r\n"
                                            "Host: x\r\n" +
                                            auth +
                                            "Content-Type: application/json\r\nContent-Length: " +
                                            std::to_string(body.size()) + "\r\n\r\n" + body;
                ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
                char reply[64] = {};
                const ssize_t got = ::recv(fd, reply, sizeof reply - 1, 0);
                ::close(fd);
                return got > 12 ? std::atoi(reply + 9) : 0;
            });
            all.insert(all.end(), statuses.begin(), statuses.end());
        }
        return tally(all);
    });

    measure("one 40 MB function body", pid, [&] {
        // exchange() fills the body with 'x', which is not JSON, so this shows what receiving a
        // body of that size costs rather than a working call.
        return tally({exchange(port,
                               "POST /functions/v1/push-notification HTTP/1.1\r\nHost: x\r\n" +
                                   auth + "Content-Type: application/json\r\nContent-Length: " +
                                   std::to_string(40 * 1024 * 1024) + "\r\n\r\n",
                               40 * 1024 * 1024)});
    });

    measure("1000 idle + 1000 half-sent heads", pid, [&] {
        std::vector<int> sockets;
        // Even numbers stay silent. Odd ones send a head that breaks off inside a header and never
        // gets its blank line. Failed connections, for instance at the limit of open descriptors,
        // are left out, and the printed count shows how many were opened.
        for (int i = 0; i < 2000; ++i) {
            const int fd = openSocket(port);
            if (fd < 0)
                continue;
            if (i % 2 == 1) {
                const std::string partial = "GET /rest/v1/profiles HTTP/1.1\r\nHost: x\r\n" + auth +
                                            "X-Filler: " + std::string(30000, 'z');
                ::send(fd, partial.data(), partial.size(), MSG_NOSIGNAL);
            }
            sockets.push_back(fd);
        }
        // Wait out the header and idle time-outs, then see how many the gateway closed.
        std::this_thread::sleep_for(std::chrono::seconds(70));
        int closedByGateway = 0;
        for (const int fd : sockets) {
            char byte[4096];
            // A socket the gateway has kept open has nothing to read and times out after 100 ms
            // with -1 and another errno, so it is not counted.
            timeval timeout{0, 100000};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            ssize_t n = 0;
            // Reads away whatever was sent before the close, because the 0 that marks the end of
            // the stream comes only after those bytes.
            while ((n = ::recv(fd, byte, sizeof byte, 0)) > 0) {
            }
            // A reset also counts: the gateway drops a refused client that does not read.
            closedByGateway += n == 0 || errno == ECONNRESET ? 1 : 0;
            ::close(fd);
        }
        return std::to_string(sockets.size()) + " opened, " + std::to_string(closedByGateway) +
               " closed by the gateway";
    });

    measure("200 chunked requests with an overflowing size", pid, [&] {
        std::vector<int> statuses;
        // The requests go out one after the other. Each has a valid one-byte chunk and then the
        // size 7fffffffffffffff, the largest signed 64-bit value. All of it travels in the head
        // argument, hence a body of 0 bytes.
        for (int i = 0; i < 200; ++i)
            statuses.push_back(exchange(port,
                                        "POST /rest/v1/profiles HTTP/1.1\r\nHost: x\r\n" + auth +
                                            "Transfer-Encoding: chunked\r\n\r\n1\r\na\r\n"
                                            "7fffffffffffffff\r\n",
                                        0));
        // Shows whether the gateway still answers after the malformed requests.
        statuses.push_back(exchange(
            port, "GET /rest/v1/profiles?select=id&limit=1 HTTP/1.1\r\nHost: x\r\n" + auth + "\r\n",
            0));
        return tally(statuses) + "; the last is a normal request";
    });
    return 0;
}
