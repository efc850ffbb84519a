// The memory and indexes that hold a map's nodes, checked against plain models of what they
// must answer: the store that owns the nodes, the index by code and the ordered registries.
#include "mapdoc/NodeCodeIndex.h"
#include "mapdoc/NodeRegistry.h"
#include "mapdoc/NodeStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

TEST(NodeStore, OwnsWhatItMadeUntilDestroyedAndGivesTheSlotsOut)
{
    NodeStore store;
    std::vector<CBasicNode*> nodes;
    // Past the first small blocks, then a reserved block of its own.
    for (int i = 0; i < 100; ++i)
        nodes.push_back(store.Make<CTreeNode>());
    store.Reserve(5000);
    for (int i = 0; i < 5000; ++i)
        nodes.push_back(i % 3 ? static_cast<CBasicNode*>(store.Make<CFloatNode>(i, -i)) : store.Make<CImageNode>(i, i));
    EXPECT_EQ(store.size(), nodes.size());
    for (CBasicNode* node : nodes)
        ASSERT_TRUE(store.Contains(node));
    int local = 0;
    CTreeNode outside;
    EXPECT_FALSE(store.Contains(&local));
    EXPECT_FALSE(store.Contains(&outside));
    EXPECT_FALSE(store.Contains(reinterpret_cast<const char*>(nodes[7]) + 8));  // inside a node, not at its start

    // A destroyed node is no longer owned, and its slot goes to the next node made.
    CBasicNode* gone = nodes[42];
    store.Destroy(gone);
    EXPECT_FALSE(store.Contains(gone));
    EXPECT_EQ(store.size(), nodes.size() - 1);
    CTreeNode* again = store.Make<CTreeNode>("N77");
    EXPECT_EQ(static_cast<CBasicNode*>(again), gone);
    EXPECT_EQ(again->Code, "N77");
    EXPECT_TRUE(store.Contains(again));
    // Picture nodes have slots of their own: a picture's slot goes to the next picture only.
    CBasicNode* picture = nodes[100];
    ASSERT_EQ(picture->Kind, kImageNode);
    store.Destroy(picture);
    CTreeNode* tree = store.Make<CTreeNode>();
    EXPECT_NE(static_cast<CBasicNode*>(tree), picture);
    CImageNode* samePlace = store.Make<CImageNode>(1, 2);
    EXPECT_EQ(static_cast<CBasicNode*>(samePlace), picture);
    store.Destroy(tree);
    nodes[100] = samePlace;

    std::set<const CBasicNode*> visited;
    store.ForEach([&](CBasicNode* node) { visited.insert(node); });
    EXPECT_EQ(visited, std::set<const CBasicNode*>(nodes.begin(), nodes.end()));

    store.DestroyAllBut({nodes[0], nodes[4001]});
    EXPECT_EQ(store.size(), 2u);
    EXPECT_TRUE(store.Contains(nodes[0]));
    EXPECT_TRUE(store.Contains(nodes[4001]));
    EXPECT_FALSE(store.Contains(nodes[1]));
    EXPECT_EQ(static_cast<CFloatNode*>(nodes[4001])->XRef, 3901);

    // Batches filled on other threads: a map read again takes the slots of the one it replaced
    // (the store does not grow with every undo), a larger one fresh slots; leftovers go to the
    // next nodes made.
    std::vector<CBasicNode*> batches[2];
    NodeStore::Batch reused = store.TakeBatch(3000);
    NodeStore::Batch fresh = store.TakeBatch(9000);
    std::thread other([&] {
        for (int i = 0; i < 2999; ++i)
            batches[0].push_back(reused.Make<CTreeNode>());
    });
    for (int i = 0; i < 8000; ++i)
        batches[1].push_back(fresh.Make<CTreeNode>());
    other.join();
    store.Adopt(reused);
    store.Adopt(fresh);
    EXPECT_EQ(store.size(), 2u + 2999 + 8000);
    const std::set<const CBasicNode*> before(nodes.begin(), nodes.end());
    for (int b = 0; b < 2; ++b) {
        std::vector<CBasicNode*> visited;
        (b ? fresh : reused).ForEachMade([&](CBasicNode* node) { visited.push_back(node); });
        EXPECT_EQ(visited, batches[b]);
        for (CBasicNode* node : batches[b]) {
            ASSERT_TRUE(store.Contains(node));
            ASSERT_EQ(before.count(node), b ? 0u : 1u);
        }
    }
    CTreeNode* next = store.Make<CTreeNode>();
    EXPECT_EQ(before.count(next), 0u);  // the leftovers of the fresh batch, given back last
    EXPECT_THROW(store.TakeBatch(0).Make<CTreeNode>(), std::bad_alloc);
}

TEST(NodeCodeIndex, AnswersAsAMapOfCodesThroughInsertsAndErases)
{
    // Few distinct codes over many nodes, so that codes collide and runs of the table fill up
    // and empty again; every answer is checked against a plain map.
    std::mt19937 random(63);
    NodeStore store;
    NodeCodeIndex index;
    std::map<std::string, CBasicNode*> model;
    std::vector<CBasicNode*> indexed;
    for (int step = 0; step < 20000; ++step) {
        const std::string code = "N" + std::to_string(random() % 3000);
        if (random() % 3 != 0 || indexed.empty()) {
            CBasicNode* node = store.Make<CTreeNode>(code);
            auto [slot, added] = model.try_emplace(code, node);
            ASSERT_EQ(index.Insert(node), slot->second) << step;
            if (added)
                indexed.push_back(node);
        } else {
            const size_t at = random() % indexed.size();
            CBasicNode* node = indexed[at];
            indexed.erase(indexed.begin() + static_cast<std::ptrdiff_t>(at));
            model.erase(node->Code.str());
            index.Erase(node);
        }
        ASSERT_EQ(index.size(), model.size());
        const std::string probe = "N" + std::to_string(random() % 3000);
        const auto found = model.find(probe);
        ASSERT_EQ(index.Find(probe), found == model.end() ? nullptr : found->second) << step;
    }
    for (const auto& [code, node] : model)
        ASSERT_EQ(index.Find(code), node);
    // Erasing a node that its code does not find changes nothing.
    CTreeNode stranger("N1");
    const size_t before = index.size();
    index.Erase(&stranger);
    EXPECT_EQ(index.size(), before);
    index.Clear();
    EXPECT_EQ(index.Find(model.begin()->first), nullptr);
}

TEST(NodeRegistry, KeepsTheOrderOfAddingAndMovesANodeBetweenRegistries)
{
    NodeStore store;
    NodeRegistry left, right;
    std::vector<CBasicNode*> nodes;
    for (int i = 0; i < 6; ++i)
        nodes.push_back(store.Make<CTreeNode>());
    for (CBasicNode* node : nodes)
        left.Add(node);
    auto order = [](const NodeRegistry& registry) {
        std::vector<CBasicNode*> listed;
        for (const NodeRegistryEntry& entry : registry)
            listed.push_back(entry.Node);
        return listed;
    };
    left.Add(nodes[2]);  // already listed: keeps its place
    EXPECT_EQ(order(left), nodes);
    right.Add(nodes[2]);  // listed in one registry at a time
    right.Add(nodes[0]);
    EXPECT_FALSE(left.Contains(nodes[2]));
    EXPECT_EQ(order(left), (std::vector<CBasicNode*>{nodes[1], nodes[3], nodes[4], nodes[5]}));
    EXPECT_EQ(order(right), (std::vector<CBasicNode*>{nodes[2], nodes[0]}));
    EXPECT_FALSE(left.Remove(nodes[2]));
    EXPECT_TRUE(left.Remove(nodes[5]));
    // A destroyed node leaves its registry by itself.
    store.Destroy(nodes[3]);
    EXPECT_EQ(order(left), (std::vector<CBasicNode*>{nodes[1], nodes[4]}));
    EXPECT_EQ(left.size(), 2u);
    left.Clear();
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(left.Find(nodes[1]), nullptr);
    EXPECT_EQ(right.Find(nodes[0])->Node, nodes[0]);
}
