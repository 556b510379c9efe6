// tarnel-counterpart: a local strategy-server counterpart for demos and front-end development.
// It accepts requests on a ROUTER socket, prints them readably, and answers on its publishing
// socket as a server would: the registration with "Y" and system information, the keep-alive with
// its echo, every query with an empty series, every other request the library dispatches with "Y".
// A push file names pushes to publish when a given request arrives:
//     on <request-func-id> <push-func-id> <kind> <body fields joined by :#:>
// --stateful keeps what the front end adds and answers queries with it, --lifecycle moves kept
// orders on by rule, --script changes answers by rule, --replay publishes the messages a run log
// recorded; commands on standard input control it while it runs. Only for 127.0.0.1 and the like:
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

#include "control.h"
#include "lifecycle.h"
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
void DefaultAnswer(const counterpart::Request& r, int& next_request_id, std::vector<std::string>& out, bool stateful) {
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
  // What a server would act on but no query shows: answered, and said so.
  if (stateful && h != nullptr && h->shape != tarnel::Shape::kQueryRow && h->shape != tarnel::Shape::kQueryRow2)
    counterpart::Note("not kept: no query shows what " + std::to_string(r.func) + " does");
}

// Messages to publish later, in order of their moment (equal moments keep their order).
struct Timed {
  std::string user, plain;
  std::chrono::milliseconds every{0};
  long long session = -1;  // a delayed answer: the front end it is for (-1: whoever listens then)
  bool bound = false;      // a periodic push started for an order: it ends with that order
  counterpart::Binding order{};
};

bool SameOrder(const counterpart::Binding& a, const counterpart::Binding& b) {
  return a.user == b.user && a.query == b.query && a.key == b.key;
}

// The folder of a state file must take a new file: refused at start, not at the first save.
bool Writable(const std::string& file, std::string& error) {
  const std::string probe = file + ".tmp";
  {
    std::ofstream f(probe, std::ios::binary | std::ios::trunc);
    if (!f) {
      error = "cannot write in the folder of " + file;
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::remove(probe, ec);
  return true;
}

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

  // The families are known whether or not they are kept: a scripted push-every ends with its order.
  counterpart::State state;
  const bool stateful = o.stateful;
  const auto load_lifecycle = [&](std::string& error) {
    auto lifecycle = std::make_shared<counterpart::Lifecycle>();
    if (!lifecycle->Load(o.lifecycle_file, state, error)) return false;
    state.SetLifecycle(std::move(lifecycle));
    return true;
  };
  if (stateful) {
    std::error_code ec;
    std::string error;
    if (!o.state_file.empty() && std::filesystem::exists(o.state_file, ec) && !state.Load(o.state_file, error))
      counterpart::Fail(2, o.state_file + ": " + error + "; refusing to start");
    if (!o.state_file.empty() && !Writable(o.state_file, error)) counterpart::Fail(2, error + "; refusing to start");
    if (!o.lifecycle_file.empty() && !load_lifecycle(error)) counterpart::Fail(2, error);
  }
  // Saved after every change, so no way of ending the process loses what front ends sent.
  const auto save = [&] {
    std::string error;
    if (stateful && state.TakeChanged() && !o.state_file.empty() && !state.Save(o.state_file, error))
      counterpart::Note(error);
  };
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
  counterpart::Control control;
  const auto command = [&](const std::string& line) {
    std::istringstream in(line);
    std::string word;
    if (!(in >> word)) return;
    counterpart::Note("command: " + line);
    if (word == "push") {
      std::string user, body;
      std::int32_t func = 0, kind = 0;
      if (!(in >> user >> func >> kind)) return counterpart::Note("usage: push USER FUNC KIND BODY");
      std::getline(in >> std::ws, body);
      if (const std::string why = counterpart::PushProblem(func, kind, body); !why.empty())
        return counterpart::Note(why + ": not published");
      counterpart::Request r;
      r.header = {user, "0", "1", "1", "1", "0", "127.0.0.1", ""};
      if (!link.Subscribed(user)) counterpart::Note(user + " is not listening: kept until it subscribes");
      link.Publish(user, counterpart::Push(r, func, kind, body));
    } else if (word == "users") {
      std::set<std::string> users(link.Subscribers().begin(), link.Subscribers().end());
      for (const std::string& u : state.Users()) users.insert(u);
      if (users.empty()) counterpart::Note("no users");
      for (const std::string& u : users) {
        const auto rows = state.Describe(u);
        counterpart::Note("user " + u + (link.Subscribed(u) ? " listening, " : " away, ") + std::to_string(rows.size()) +
                          " kept");
        for (const std::string& row : rows) counterpart::Note("  " + row);
      }
    } else if (word == "dump") {
      std::string file, error;
      if (!(in >> file)) return counterpart::Note("usage: dump FILE");
      counterpart::Note(state.Save(file, error) ? "state written to " + file : error);
    } else if (word == "reload") {
      // Each file on its own: a broken script leaves its rules in force, not the lifecycle's.
      if (!o.script_file.empty()) {
        std::string error;
        std::vector<counterpart::Rule> fresh;
        if (counterpart::ReadScript(o.script_file, fresh, error)) {
          rules = std::move(fresh);
          counterpart::Note("reloaded " + o.script_file);
        } else {
          counterpart::Note(error + "; the rules in force stay");
        }
      }
      if (!o.lifecycle_file.empty()) {
        std::string error;
        counterpart::Note(load_lifecycle(error) ? "reloaded " + o.lifecycle_file
                                                : error + "; the lifecycle in force stays");
      }
      if (o.script_file.empty() && o.lifecycle_file.empty()) counterpart::Note("no --script or --lifecycle file to reload");
    } else if (word == "families") {
      for (const counterpart::Store& s : state.stores()) {
        // Appended piece by piece: g++ 12 at -O3 takes `literal + std::string` here for an
        // overlapping copy (-Wrestrict) and the release build treats warnings as errors.
        std::string line = s.query->record->name;
        for (const auto& [func, op] : s.ops) line.append(" ").append(counterpart::OpName(op)).append("=").append(std::to_string(func));
        if (s.push) line.append(" push=").append(std::to_string(s.push->func_id));
        counterpart::Note(line);
      }
    } else if (word == "help") {
      std::istringstream help(counterpart::Control::Help());
      for (std::string l; std::getline(help, l);) counterpart::Note(l);
    } else {
      counterpart::Note("unknown command \"" + word + "\" (help lists them)");
    }
  };
  while (!g_stop) {
    for (const std::string& line : control.Take()) command(line);
    auto now = Clock::now();
    if (!link.open() && now >= reopen_at) link.Open();
    if (stateful) {
      std::vector<std::pair<std::string, std::string>> ticks;
      state.Tick(now, ticks);
      save();  // on disk before the front end hears of it
      // The order moves on while its front end is away; only a listening one hears of it.
      for (const auto& [user, msg] : ticks)
        if (link.Subscribed(user)) link.Publish(user, msg);
    }
    while (!timed.empty() && timed.begin()->first <= now) {
      auto node = timed.extract(timed.begin());
      // A push bound to an order ends when the order stops or goes.
      if (node.mapped().bound && stateful && !state.Alive(node.mapped().order)) {
        counterpart::Note("periodic push for " + node.mapped().order.key + " ended with its order");
        continue;
      }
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
    auto next = timed.empty() ? Clock::time_point::max() : timed.begin()->first;
    if (stateful) next = std::min(next, state.NextTick());
    int timeout = 100;
    if (next != Clock::time_point::max())
      timeout = static_cast<int>(std::clamp<long long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1, 0, 100));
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
    } else if (!(stateful && state.Handle(r, out))) {
      DefaultAnswer(r, next_request_id, out, stateful);
    }
    save();
    // Without kept state, a periodic push started for an order ends at that order's Stop, End or Del.
    counterpart::Binding ended;
    if (!stateful && state.Ends(r, ended)) {
      for (auto it = timed.begin(); it != timed.end();) {
        if (it->second.bound && SameOrder(it->second.order, ended)) {
          counterpart::Note("periodic push for " + ended.key + " ended with its order");
          it = timed.erase(it);
        } else {
          ++it;
        }
      }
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
        Timed t{r.user(), push, every};
        t.bound = state.BindingOf(r, t.order);
        timed.emplace(at, std::move(t));
      }
      if (m->action == Action::kPause) {
        counterpart::Note(m->where + ": not reading for " + std::to_string(m->ms) + " ms");
        paused_until = Clock::now() + std::chrono::milliseconds(m->ms);
      }
    }
  }
  if (stateful && !o.state_file.empty()) {
    std::string error;
    if (!state.Save(o.state_file, error)) counterpart::Fail(1, error);
  }
  link.Close();  // its notes (messages still waiting) come before the last line
  counterpart::Stopped();
  return 0;
}
