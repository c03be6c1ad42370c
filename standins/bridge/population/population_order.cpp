/*
 * Orders a schema's tables so that parents load before children, and says how each foreign key
 * inside a cycle is bridged. load_order turns foreign keys into child-to-parent edges and groups
 * the tables into strongly connected components. It orders the components parents first, then
 * orders each component's tables with kahn, letting nullable or deferrable keys point forwards
 * only when nothing else can go. A component that cannot be ordered even so becomes one run loaded
 * by one statement. Every in-component key whose parent sits at or after its child is listed in
 * broken together with its remedy.
 */
#include "population/population_order.hpp"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "ddl/ddl_cursor.hpp"

namespace corvane_standins::bridge {
namespace {

// child and parent are table indexes in the schema; key indexes foreign_keys_of(child).
struct Edge {
  std::size_t child = 0;
  std::size_t parent = 0;
  std::size_t key = 0;
  bool nullable = false;  // every column of the key may be NULL
  bool deferrable = false;
};

std::vector<Edge> edges_of(const Schema& schema) {
  std::unordered_map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < schema.tables.size(); ++i) {
    // emplace keeps the first of any tables whose folded names clash.
    index.emplace(folded(schema.tables[i].name), i);
  }
  std::vector<Edge> edges;
  for (std::size_t i = 0; i < schema.tables.size(); ++i) {
    const Table& table = schema.tables[i];
    const auto keys = foreign_keys_of(table);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const auto parent = index.find(folded(keys[k].referenced_table));
      // Keys to unknown tables and self-references make no edge, so they never constrain the order
      // and are never listed as broken.
      if (parent == index.end() || parent->second == i) continue;
      const bool nullable =
          std::all_of(keys[k].columns.begin(), keys[k].columns.end(), [&](const std::string& name) {
            // A key column missing from the table counts as not nullable, which makes the whole
            // key not nullable.
            return std::any_of(table.columns.begin(), table.columns.end(), [&](const Column& c) {
              return same_name(c.name, name) && c.nullable;
            });
          });
      edges.push_back({i, parent->second, k, nullable, keys[k].deferrable});
    }
  }
  return edges;
}

// Tarjan's strongly connected components: the component of each table.
std::vector<std::size_t> components(std::size_t count, const std::vector<Edge>& edges) {
  std::vector<std::vector<std::size_t>> parents(count);
  // Edges run child to parent, so the search walks from each table up to its parents.
  for (const Edge& edge : edges) parents[edge.child].push_back(edge.parent);
  constexpr std::size_t kUnseen = static_cast<std::size_t>(-1);
  std::vector<std::size_t> order(count, kUnseen);
  std::vector<std::size_t> low(count, 0);
  std::vector<std::size_t> component(count, kUnseen);
  std::vector<std::size_t> stack;
  std::size_t seen = 0;
  std::size_t found = 0;
  const std::function<void(std::size_t)> visit = [&](std::size_t v) {
    order[v] = low[v] = seen++;
    stack.push_back(v);
    for (const std::size_t w : parents[v]) {
      if (order[w] == kUnseen) {
        visit(w);
        low[v] = std::min(low[v], low[w]);
      } else if (component[w] == kUnseen) {
        low[v] = std::min(low[v], order[w]);
      }
    }
    // v is a component's root when nothing reachable from it was seen earlier; the pop loop gives
    // the whole stack down to v the same number.
    if (low[v] != order[v]) return;
    for (std::size_t w = kUnseen; w != v;) {
      w = stack.back();
      stack.pop_back();
      component[w] = found;
    }
    ++found;
  };
  for (std::size_t v = 0; v < count; ++v) {
    if (order[v] == kUnseen) visit(v);
  }
  return component;
}

// Whether `member` may go next: `strict` when every parent is placed, else when every parent
// that must come first is.
using Ready = std::function<bool(std::size_t member, const std::vector<bool>& placed, bool strict)>;

// Repeatedly takes the first of `members` (in their order) that is ready strictly, else the
// first ready at all; empty when none can go while some are left.
std::vector<std::size_t> kahn(const std::vector<std::size_t>& members, const Ready& ready,
                              std::size_t count) {
  std::vector<bool> placed(count, false);
  std::vector<std::size_t> order;
  // Each pass places one member. The strict pass runs first, so a forward key is used only when no
  // member is ready strictly. For example, if A needs B by a nullable key and B needs A by a NOT
  // NULL key, nothing is strict-ready, A goes in loosely, and then B is strict-ready.
  while (order.size() < members.size()) {
    auto next = members.end();
    for (const bool strict : {true, false}) {
      next = std::find_if(members.begin(), members.end(),
                          [&](std::size_t m) { return !placed[m] && ready(m, placed, strict); });
      if (next != members.end()) break;
    }
    // Empty means a cycle of keys that are neither nullable nor deferrable.
    if (next == members.end()) return {};
    placed[*next] = true;
    order.push_back(*next);
  }
  return order;
}

}  // namespace

std::vector<ForeignKey> foreign_keys_of(const Table& table) {
  // Table-level keys take precedence; only without any are the column-level references read, each
  // as a one-column key.
  if (!table.foreign_keys.empty()) return table.foreign_keys;
  std::vector<ForeignKey> keys;
  for (const auto& column : table.columns) {
    if (!column.foreign_key) continue;
    keys.push_back(ForeignKey{{column.name}, column.referenced_table, {column.referenced_column}});
  }
  return keys;
}

LoadOrder load_order(const Schema& schema) {
  const std::size_t count = schema.tables.size();
  const std::vector<Edge> edges = edges_of(schema);
  const std::vector<std::size_t> component = components(count, edges);
  const std::size_t component_count =
      count == 0 ? 0 : *std::max_element(component.begin(), component.end()) + 1;
  std::vector<std::vector<std::size_t>> members(component_count);
  for (std::size_t i = 0; i < count; ++i) members[component[i]].push_back(i);
  std::vector<std::vector<const Edge*>> parents(count);
  std::vector<std::vector<std::size_t>> parent_components(component_count);
  for (const Edge& e : edges) {
    parents[e.child].push_back(&e);
    if (component[e.parent] != component[e.child]) {
      // Only edges between components count here, since order inside a component is settled later;
      // duplicates do no harm to all_of.
      parent_components[component[e.child]].push_back(component[e.parent]);
    }
  }

  // Components parents first, the one holding the earliest table first among those ready.
  std::vector<std::size_t> all(component_count);
  for (std::size_t c = 0; c < component_count; ++c) all[c] = c;
  // members were filled in ascending index order, so front() is each component's earliest table,
  // and ties are broken in schema order.
  std::sort(all.begin(), all.end(),
            [&](std::size_t a, std::size_t b) { return members[a].front() < members[b].front(); });
  const auto component_order = kahn(
      all,
      [&](std::size_t c, const std::vector<bool>& placed, bool) {
        const auto& needs = parent_components[c];
        return std::all_of(needs.begin(), needs.end(), [&](std::size_t p) { return placed[p]; });
      },
      component_count);

  LoadOrder load;
  std::vector<std::size_t> place(count, 0);
  for (const std::size_t c : component_order) {
    const auto& tables = members[c];
    const auto inside = [&](const Edge& e) {
      return component[e.child] == c && component[e.parent] == c;
    };
    // Keys that may neither be NULL nor deferred must point backwards.
    auto order = kahn(
        tables,
        [&](std::size_t t, const std::vector<bool>& placed, bool strict) {
          return std::all_of(parents[t].begin(), parents[t].end(), [&](const Edge* e) {
            // An edge from outside the component is already satisfied by the component order.
            return !inside(*e) || placed[e->parent] || (!strict && (e->nullable || e->deferrable));
          });
        },
        count);
    // When no order exists, the component's tables go in schema order as one run spanning [start,
    // start + size).
    const bool one_statement = order.empty();
    if (one_statement) {
      order = tables;
      load.one_statement.emplace_back(load.tables.size(), load.tables.size() + tables.size());
    }
    for (const std::size_t t : order) {
      // All places of the component are set before the loop below, so place[e->parent] is valid
      // for every inside parent.
      place[t] = load.tables.size();
      load.tables.push_back(t);
    }
    for (const std::size_t t : order) {
      for (const Edge* e : parents[t]) {
        // A key is broken when its parent sits at or after its child; a key that is both nullable
        // and deferrable is deferred rather than updated.
        if (!inside(*e) || place[e->parent] < place[t]) continue;
        const CycleBreak how = one_statement   ? CycleBreak::OneStatement
                               : e->deferrable ? CycleBreak::Deferred
                                               : CycleBreak::Update;
        load.broken.push_back({t, e->key, how});
      }
    }
  }
  // broken ends up sorted by table index and then key index, not by load place.
  std::sort(load.broken.begin(), load.broken.end(), [](const BrokenKey& a, const BrokenKey& b) {
    return a.table != b.table ? a.table < b.table : a.key < b.key;
  });
  return load;
}

}  // namespace corvane_standins::bridge
