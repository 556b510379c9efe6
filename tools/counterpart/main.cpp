// tarnel-counterpart: a local strategy-server counterpart for demos and front-end development.
// It accepts requests on a ROUTER socket, prints them readably, and answers on its publishing
// socket as a server would: the registration with "Y" and system information, the keep-alive with
// its echo, every query with an empty series, every other request the library dispatches with "Y".
// A push file names pushes to publish when a given request arrives:
//     on <request-func-id> <push-func-id> <kind> <body fields joined by :#:>
// Only for 127.0.0.1 and the like: it authenticates nobody.
#include <zmq.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "codec/cipher.h"
#include "codec/envelope.h"
#include "receive/dispatch.h"

namespace {

std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }

struct Trigger {
  std::int32_t on;
  std::int32_t push;
  std::int32_t kind;
  std::string body;
};

struct Request {
  std::vector<std::string> header;  // user, platform, total, index, kind, funcId, localIP, tag
  std::string body;
  bool ok = false;
};

Request Parse(const std::string& plain) {
  Request r;
  std::size_t pos = 0;
  for (int i = 0; i < 8; ++i) {
    const std::size_t sep = plain.find(":#:", pos);
    if (sep == std::string::npos) {
      if (i == 7) r.header.push_back(plain.substr(pos)), pos = plain.size();
      else return r;
      break;
    }
    r.header.push_back(plain.substr(pos, sep - pos));
    pos = sep + 3;
  }
  r.body = pos <= plain.size() ? plain.substr(pos) : std::string();
  r.ok = r.header.size() == 8;
  return r;
}

std::vector<Trigger> LoadTriggers(const char* path) {
  std::vector<Trigger> out;
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "tarnel-counterpart: cannot read %s\n", path);
    std::exit(2);
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string word;
    Trigger t{};
    if (!(ls >> word >> t.on >> t.push >> t.kind) || word != "on") {
      std::fprintf(stderr, "tarnel-counterpart: bad push line: %s\n", line.c_str());
      std::exit(2);
    }
    std::getline(ls >> std::ws, t.body);
    out.push_back(std::move(t));
  }
  return out;
}

class Server {
 public:
  Server(const std::string& address, int request_port, int publish_port) : ctx_(zmq_ctx_new()) {
    router_ = zmq_socket(ctx_, ZMQ_ROUTER);
    // XPUB: subscriptions are visible, so answers to a user whose subscription has not arrived yet
    // wait for it instead of being dropped.
    pub_ = zmq_socket(ctx_, ZMQ_XPUB);
    const int linger = 0;
    zmq_setsockopt(router_, ZMQ_LINGER, &linger, sizeof linger);
    zmq_setsockopt(pub_, ZMQ_LINGER, &linger, sizeof linger);
    Bind(router_, address, request_port);
    Bind(pub_, address, publish_port);
  }
  ~Server() {
    zmq_close(router_);
    zmq_close(pub_);
    zmq_ctx_term(ctx_);
  }

  // Receives one request; false when none came within 100 ms. Subscriptions are taken on the way.
  bool Receive(std::string& plain) {
    zmq_pollitem_t items[2] = {{router_, 0, ZMQ_POLLIN, 0}, {pub_, 0, ZMQ_POLLIN, 0}};
    if (zmq_poll(items, 2, 100) <= 0) return false;
    zmq_msg_t msg;
    zmq_msg_init(&msg);
    if (items[1].revents & ZMQ_POLLIN) {
      zmq_msg_recv(&msg, pub_, 0);
      const std::string sub(static_cast<const char*>(zmq_msg_data(&msg)), zmq_msg_size(&msg));
      if (!sub.empty() && sub[0] == 1) Subscribed(sub.substr(1));
    }
    if (!(items[0].revents & ZMQ_POLLIN) || zmq_msg_recv(&msg, router_, 0) < 0) {
      zmq_msg_close(&msg);
      return false;
    }
    std::string payload;
    while (zmq_msg_more(&msg)) {
      zmq_msg_recv(&msg, router_, 0);
      payload.assign(static_cast<const char*>(zmq_msg_data(&msg)), zmq_msg_size(&msg));
    }
    zmq_msg_close(&msg);
    plain = tarnel::DecryptTransport(payload);
    return true;
  }

  void Publish(const std::string& user, const std::string& plain) {
    const std::string frame = user + " " + tarnel::EncryptTransport(plain);
    std::printf("-> %s\n", plain.c_str());
    for (const auto& s : subscribed_) {
      if (s == user) {
        zmq_send(pub_, frame.data(), frame.size(), 0);
        return;
      }
    }
    pending_.emplace_back(user, frame);
  }

 private:
  static void Bind(void* sock, const std::string& address, int port) {
    const std::string endpoint = "tcp://" + address + ":" + std::to_string(port);
    if (zmq_bind(sock, endpoint.c_str()) != 0) {
      std::fprintf(stderr, "tarnel-counterpart: cannot bind %s: %s\n", endpoint.c_str(), zmq_strerror(zmq_errno()));
      std::exit(1);
    }
  }

  void Subscribed(const std::string& user) {
    subscribed_.push_back(user);
    for (auto it = pending_.begin(); it != pending_.end();) {
      if (it->first == user) {
        zmq_send(pub_, it->second.data(), it->second.size(), 0);
        it = pending_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void* ctx_;
  void* router_;
  void* pub_;
  std::vector<std::string> subscribed_;
  std::vector<std::pair<std::string, std::string>> pending_;
};

std::string Answer(const Request& r, const std::string& total, const std::string& index, const std::string& body) {
  const auto& h = r.header;
  return h[0] + ":#:" + h[1] + ":#:" + total + ":#:" + index + ":#:" + h[4] + ":#:" + h[5] + ":#:127.0.0.1:#:" + h[7] +
         ":#:" + body;
}

int Usage() {
  std::fprintf(stderr,
               "usage: tarnel-counterpart [--address 127.0.0.1] [--request-port 17001] [--publish-port 17002]\n"
               "                          [--pushes FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string address = "127.0.0.1";
  int request_port = 17001, publish_port = 17002;
  std::vector<Trigger> triggers;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    if (arg == "--address") address = argv[++i];
    else if (arg == "--request-port") request_port = std::atoi(argv[++i]);
    else if (arg == "--publish-port") publish_port = std::atoi(argv[++i]);
    else if (arg == "--pushes") triggers = LoadTriggers(argv[++i]);
    else return Usage();
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  Server server(address, request_port, publish_port);
  std::printf("tarnel-counterpart: requests on %s:%d, publishing on %s:%d\n", address.c_str(), request_port,
              address.c_str(), publish_port);
  int next_request_id = 1000;
  std::string plain;
  while (!g_stop) {
    if (!server.Receive(plain)) continue;
    std::printf("<- %s\n", plain.c_str());
    const Request r = Parse(plain);
    if (!r.ok) continue;
    const std::int32_t func = std::atoi(r.header[5].c_str());
    const std::int32_t kind = std::atoi(r.header[4].c_str());
    const std::string& user = r.header[0];
    if (func == 88888888) {
      server.Publish(user, Answer(r, "1", "1", ""));
      continue;
    }
    if (func == 10000000) {
      std::string body = "Y";
      for (int f = 2; f <= 20; ++f) body += ":#:info" + std::to_string(f);
      server.Publish(user, Answer(r, "1", "1", body));
      continue;
    }
    const tarnel::Handler* h = tarnel::FindHandler(func, kind);
    if (h == nullptr) {
      std::printf("   (no answer: the library expects none)\n");
    } else if (h->shape == tarnel::Shape::kQueryRow || h->shape == tarnel::Shape::kQueryRow2) {
      server.Publish(user, Answer(r, "0", "0", "Y"));
    } else if (h->shape == tarnel::Shape::kAckValue) {
      server.Publish(user, Answer(r, "1", "1", "Y:#:" + std::to_string(next_request_id++)));
    } else if (h->shape == tarnel::Shape::kRecordAck) {
      server.Publish(user, Answer(r, "1", "1", "Y:#:A:#:" + user + ":#:welcome"));
    } else {
      server.Publish(user, Answer(r, "1", "1", "Y:#:ok"));
    }
    for (const Trigger& t : triggers) {
      if (t.on != func) continue;
      Request push = r;
      push.header[4] = std::to_string(t.kind);
      push.header[5] = std::to_string(t.push);
      push.header[7] = "";
      server.Publish(user, Answer(push, "1", "1", t.body));
    }
  }
  std::printf("tarnel-counterpart: stopped\n");
  return 0;
}
