// tarnel-counterpart: a local strategy-server counterpart for demos and front-end development.
// It accepts requests on a ROUTER socket, prints them readably, and answers on its publishing
// socket as a server would: the registration with "Y" and system information, the keep-alive with
// its echo, every query with an empty series, every other request the library dispatches with "Y".
// A push file names pushes to publish when a given request arrives:
//     on <request-func-id> <push-func-id> <kind> <body fields joined by :#:>
// --stateful keeps what the front end adds and answers queries with it, --script changes answers
// by rule, --replay publishes the messages a run log recorded. Only for 127.0.0.1 and the like:
// it authenticates nobody.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "link.h"
#include "options.h"
#include "output.h"
#include "pushes.h"
#include "receive/dispatch.h"
#include "replay.h"
#include "script.h"
#include "state.h"
#include "wire.h"

namespace {

using counterpart::Action;
using Clock = std::chrono::steady_clock;

std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }

// The answer the counterpart gives when nothing else decides.
void DefaultAnswer(const counterpart::Request& r, int& next_request_id, std::vector<std::string>& out) {
  if (r.func == 88888888) {
    out.push_back(counterpart::Answer(r, 1, 1, ""));
    return;
  }
  if (r.func == 10000000) {
    std::string body = "Y";
    for (int f = 2; f <= 20; ++f) body += ":#:info" + std::to_string(f);
    out.push_back(counterpart::Answer(r, 1, 1, body));
    return;
  }
  const tarnel::Handler* h = tarnel::FindHandler(r.func, r.kind);
  if (h == nullptr) {
    counterpart::Note("no answer: the library expects none");
  } else if (h->shape == tarnel::Shape::kQueryRow || h->shape == tarnel::Shape::kQueryRow2) {
    out.push_back(counterpart::Answer(r, 0, 0, "Y"));
  } else if (h->shape == tarnel::Shape::kAckValue) {
    out.push_back(counterpart::Answer(r, 1, 1, "Y:#:" + std::to_string(next_request_id++)));
  } else if (h->shape == tarnel::Shape::kRecordAck) {
    out.push_back(counterpart::Answer(r, 1, 1, "Y:#:A:#:" + r.user() + ":#:welcome"));
  } else {
    out.push_back(counterpart::Answer(r, 1, 1, "Y:#:ok"));
  }
}

// Messages to publish later, in order of their moment (equal moments keep their order).
struct Timed {
  std::string user, plain;
  std::chrono::milliseconds every{0};
  long long session = -1;  // a delayed answer: the front end it is for (-1: whoever listens then)
};

}  // namespace

int main(int argc, char** argv) {
  const counterpart::Options o = counterpart::ParseOptions(argc, argv);
  counterpart::SetOutput(o.output);
  std::vector<counterpart::Trigger> triggers;
  if (!o.pushes_file.empty()) triggers = counterpart::LoadTriggers(o.pushes_file);
  std::vector<counterpart::Rule> rules;
  if (!o.script_file.empty()) rules = counterpart::LoadScript(o.script_file);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  std::unique_ptr<counterpart::State> state;
  if (o.stateful) {
    state = std::make_unique<counterpart::State>();
    std::error_code ec;
    std::string error;
    if (!o.state_file.empty() && std::filesystem::exists(o.state_file, ec) && !state->Load(o.state_file, error))
      counterpart::Fail(2, o.state_file + ": " + error + "; refusing to start");
  }
  // Recorded messages by user, published from the moment that user subscribes.
  std::vector<counterpart::Recorded> recorded;
  std::map<std::string, std::vector<const counterpart::Recorded*>> replay;
  std::vector<std::string> replay_notes;
  const bool replaying = !o.replay_file.empty();
  if (replaying) {
    recorded = counterpart::LoadRunLog(o.replay_file);
    replay_notes = counterpart::Describe(recorded);
    for (std::string& line : counterpart::MapUsers(recorded, o.as)) replay_notes.push_back(std::move(line));
    for (const auto& m : recorded) replay[m.user].push_back(&m);
  }

  counterpart::Link link(o.address, o.request_port, o.publish_port, o.drop_when_full);
  counterpart::Started(o.address, o.request_port, o.publish_port);
  for (const std::string& line : replay_notes) counterpart::Note(line);
  std::multimap<Clock::time_point, Timed> timed;
  Clock::time_point paused_until{}, reopen_at{};
  int next_request_id = 1000;
  std::string plain;
  while (!g_stop) {
    auto now = Clock::now();
    if (!link.open() && now >= reopen_at) link.Open();
    while (!timed.empty() && timed.begin()->first <= now) {
      auto node = timed.extract(timed.begin());
      // A periodic push goes only to a front end that listens: none piles up while it is away.
      if (node.mapped().session >= 0)
        link.PublishTo(node.mapped().user, node.mapped().plain, node.mapped().session);
      else if (node.mapped().every.count() == 0 || link.Subscribed(node.mapped().user))
        link.Publish(node.mapped().user, node.mapped().plain);
      if (node.mapped().every.count() > 0) {
        node.key() += node.mapped().every;
        timed.insert(std::move(node));
      }
    }
    int timeout = 100;
    if (!timed.empty())
      timeout = static_cast<int>(std::clamp<long long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(timed.begin()->first - now).count() + 1, 0, 100));
    const bool got = link.Receive(plain, timeout, now >= paused_until);
    for (const std::string& user : link.TakeNewSubscribers()) {
      const auto it = replay.find(user);
      if (it == replay.end()) continue;
      const auto start = Clock::now();
      const std::vector<double> at = counterpart::Schedule(it->second, o.speed, o.max_gap);
      for (std::size_t i = 0; i < at.size(); ++i)
        timed.emplace(start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(at[i])),
                      Timed{it->second[i]->user, it->second[i]->plain});
      replay.erase(it);  // once per run: a reconnecting front end is not served the log twice
    }
    if (!got) continue;
    counterpart::Print("in", plain);
    const counterpart::Request r = counterpart::Parse(plain);
    if (!r.ok || replaying) continue;  // a replay answers from the log only

    std::vector<const counterpart::Rule*> matched;
    for (const auto& rule : rules)
      if (rule.Matches(r)) matched.push_back(&rule);
    const auto has = [&](Action a) {
      for (const auto* m : matched)
        if (m->action == a) return m;
      return static_cast<const counterpart::Rule*>(nullptr);
    };
    std::vector<std::string> out;
    if (const auto* m = has(Action::kClose)) {
      counterpart::Note(m->where + ": closing both sockets");
      link.Close();
      reopen_at = Clock::now() + std::chrono::milliseconds(m->ms);
      continue;
    }
    if (const auto* m = has(Action::kDrop)) {
      counterpart::Note(m->where + ": dropped");
    } else if (const auto* m = has(Action::kRefuse)) {
      out.push_back(counterpart::Answer(r, 1, 1, "N:#:" + m->text));
    } else if (!(state && state->Handle(r, out))) {
      DefaultAnswer(r, next_request_id, out);
    }
    for (const counterpart::Trigger& t : triggers)
      if (t.on == r.func) out.push_back(counterpart::Push(r, t.push, t.kind, t.body));
    std::chrono::milliseconds delay{0};
    for (const auto* m : matched) {
      if (m->action == Action::kDelay) delay += std::chrono::milliseconds(m->ms);
      if (m->action == Action::kPush) out.push_back(counterpart::Push(r, m->push_func, m->push_kind, m->text));
    }
    const auto at = Clock::now() + delay;
    for (std::string& msg : out) {
      if (delay.count() == 0) link.Publish(r.user(), msg);
      else timed.emplace(at, Timed{r.user(), std::move(msg), {}, link.Session(r.user())});
    }
    for (const auto* m : matched) {
      if (m->action == Action::kPushEvery) {
        const std::string push = counterpart::Push(r, m->push_func, m->push_kind, m->text);
        const std::chrono::milliseconds every(m->ms);
        timed.emplace(at, Timed{r.user(), push, every});
      }
      if (m->action == Action::kPause) {
        counterpart::Note(m->where + ": not reading for " + std::to_string(m->ms) + " ms");
        paused_until = Clock::now() + std::chrono::milliseconds(m->ms);
      }
    }
  }
  if (state && !o.state_file.empty()) {
    std::string error;
    if (!state->Save(o.state_file, error)) counterpart::Fail(1, error);
  }
  counterpart::Stopped();
  return 0;
}
