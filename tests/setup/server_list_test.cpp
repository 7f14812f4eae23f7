#include "setup/server_list.h"

#include "core/base/owner.h"
#include "core/stream/stream.h"
#include "core/util/util.h"
#include "core/value/table.h"

#include "support/test_machine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Uses EXPECT_TRUE because ASSERT_TRUE returns without a value and does not compile in a function
// that returns one. The list outlives the table's owner, so the tests read names after that owner
// is gone.
cServerList loaded(const char* json) {
    cOwner<cTable> document(createTable());
    EXPECT_TRUE(document->fromJson(json)) << json;
    cServerList list;
    list.load(*document);
    return list;
}

// Makes a new choice on each call and leaves it in the list, so chosen() afterwards speaks of this
// draw. A refused choice gives "(none)", which fails the comparison as text where reading the name
// through a null pointer would crash.
std::string chosenName(cServerList& list, int draw) {
    return list.choose(draw) ? list.chosen()->name.buffer : "(none)";
}

TEST(ServerListTest, TheBuiltInListSplitsTheDrawAtItsWeights) {
    cOwner<cStream> resource(cUtil::getResource(nullptr, "JSON_SERVERS", "JSON"));
    ASSERT_NE(resource, nullptr);
    cOwner<cTable> document(createTable());
    ASSERT_TRUE(document->readJson(resource.get()));
    struct Case {
        int draw;
        const char* name;
    };
    // The split lies at a quarter of 10000: 2499 is the last draw of the first server and 2500 the
    // first of the second. Draws outside 0 to 9999 must still choose: 12499 lands where 2499 does,
    // and -1 gives the second server.
    for (const Case& c : {Case{0, "QELVO-1"}, Case{2499, "QELVO-1"}, Case{2500, "QELVO-2"},
                          Case{9999, "QELVO-2"}, Case{12499, "QELVO-1"}, Case{-1, "QELVO-2"}}) {
        // A fresh list for each draw, since load() adds: a shared one would hold the servers twice
        // on the second round and split the range differently.
        cServerList list;
        list.load(*document);
        EXPECT_EQ(list.version(), 9);
        EXPECT_EQ(chosenName(list, c.draw), c.name) << c.draw;
    }
}

TEST(ServerListTest, WeightsAreShares) {
    struct Case {
        const char* what;
        const char* json;
        int draw;
        const char* chosen;
    };
    // Weights count relative to their sum. Three equal ones get 3333 whole draws each: a has 0 to
    // 3332, b 3333 to 6665 and c 6666 to 9998, which leaves 9999 over. Where two servers share
    // evenly the second starts at 5000, and where just one weight is usable even draw 0 must pass
    // over the other server.
    const Case cases[] = {
        {"three equal weights: what rounding leaves at the top goes to the last",
         R"({"servers":[{"name":"a","protocal":"https","host":"h","port":1,"weight":1},
                        {"name":"b","protocal":"https","host":"h","port":1,"weight":1},
                        {"name":"c","protocal":"https","host":"h","port":1,"weight":1}]})",
         9999, "c"},
        {"three equal weights, last range",
         R"({"servers":[{"name":"a","protocal":"https","host":"h","port":1,"weight":1},
                        {"name":"b","protocal":"https","host":"h","port":1,"weight":1},
                        {"name":"c","protocal":"https","host":"h","port":1,"weight":1}]})",
         9998, "c"},
        {"without any weight the servers share evenly",
         R"({"servers":[{"name":"a","protocal":"https","host":"h","port":1},
                        {"name":"b","protocal":"https","host":"h","port":1,"weight":0}]})",
         5000, "b"},
        // A damaged or hostile list: a weight that is not a finite number up to a million counts 0, so
        // no share becomes NaN and the choice converts no such value.
        {"a weight of 1e308 beside a usable one",
         R"({"servers":[{"name":"a","protocal":"https","host":"h","port":1,"weight":1e308},
                        {"name":"b","protocal":"https","host":"h","port":1,"weight":1}]})",
         0, "b"},
        {"two weights of 3e38 share evenly",
         R"({"servers":[{"name":"a","protocal":"https","host":"h","port":1,"weight":3e38},
                        {"name":"b","protocal":"https","host":"h","port":1,"weight":3e38}]})",
         5000, "b"},
        {"a negative weight",
         R"({"servers":[{"name":"a","protocal":"https","host":"h","port":1,"weight":-1},
                        {"name":"b","protocal":"https","host":"h","port":1,"weight":1}]})",
         0, "b"},
        {"a weight written as text counts 0",
         R"({"servers":[{"name":"a","protocal":"https","host":"h","port":1,"weight":"0.5"},
                        {"name":"b","protocal":"https","host":"h","port":1,"weight":0.5}]})",
         0, "b"},
        {"elements that are not objects are passed over",
         R"({"servers":[7,"x",{"name":"b","protocal":"HTTPS","host":"h","port":443,"weight":2}]})", 5000,
         "b"},
    };
    for (const Case& c : cases) {
        cServerList list = loaded(c.json);
        EXPECT_EQ(chosenName(list, c.draw), c.chosen) << c.what;
    }
}

// Nothing the directory takes in may send a request in the clear or to nowhere.
TEST(ServerListTest, OnlyUsableHttpsEntriesAreTakenIn) {
    cServerList list = loaded(R"({"version":3,"servers":[
        {"name":"plain","protocal":"http","host":"h","port":80,"weight":1},
        {"name":"missing","host":"h","port":443,"weight":1},
        {"name":"no host","protocal":"https","port":443,"weight":1},
        {"name":"no port","protocal":"https","host":"h","weight":1},
        {"name":"port too high","protocal":"https","host":"h","port":70000,"weight":1},
        {"name":"host with a path","protocal":"https","host":"evil.example/x?","port":443,"weight":1},
        {"name":"host with a user","protocal":"https","host":"user@evil.example","port":443,"weight":1},
        {"name":"host with a space","protocal":"https","host":"a b","port":443,"weight":1},
        {"name":"host not ASCII","protocal":"https","host":"h\u00e9","port":443,"weight":1},
        {"name":"kept","protocal":"hTtPs","host":"api.example","port":8443,"weight":4,"timeout":1500},
        {"name":"address","protocal":"https","host":"[::1]","port":443,"weight":0}]})");
    ASSERT_EQ(list.count(), 2);
    EXPECT_STREQ(list.at(0).name.buffer, "kept");
    EXPECT_STREQ(list.at(1).name.buffer, "address");
    EXPECT_FLOAT_EQ(list.at(0).weight, 1.0f);
    EXPECT_EQ(list.version(), 3);
    EXPECT_STREQ(list.urlFor("/assets/product").buffer, "") << "nothing chosen yet";
    EXPECT_EQ(list.timeoutSeconds(), 0u);
    ASSERT_TRUE(list.choose(1234));
    EXPECT_STREQ(list.urlFor("/assets/product").buffer, "hTtPs://api.example:8443/assets/product");
    EXPECT_EQ(list.timeoutSeconds(), 1u);
}

TEST(ServerListTest, AReplyAddsToTheListAndTheDrawIsSplitAnew) {
    cServerList list =
        loaded(R"({"servers":[{"name":"a","protocal":"https","host":"h","port":1,"weight":1}]})");
    ASSERT_TRUE(list.choose(0));
    cOwner<cTable> reply(createTable());
    ASSERT_TRUE(reply->fromJson(R"({"version":10,"servers":[
        {"name":"b","protocal":"https","host":"h","port":1,"weight":1},
        {"name":"c","protocal":"https","host":"h","port":1,"weight":1}]})"));
    // The share of 1 that "a" held alone now stands beside two new weights of 1, so each comes to
    // a third and "b" starts at 3333. The version becomes that of the reply.
    list.load(*reply);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.version(), 10);
    EXPECT_EQ(chosenName(list, 0), "a");
    EXPECT_EQ(chosenName(list, 3333), "b");
    EXPECT_EQ(chosenName(list, 9999), "c") << "the top of the range, which thirds leave over, is the last's";
    list.clear();
    EXPECT_EQ(list.count(), 0);
    // The choice has to go with the entries, or it would still point at a server the list no
    // longer holds.
    EXPECT_EQ(list.chosen(), nullptr);
    EXPECT_EQ(list.version(), 0);
}

TEST(ServerListTest, TheCacheLivesInTheRoamingDataFolder) {
    const cTestMachine machine;
    // Checked first, so that a machine that could not be set up is reported as such and not as a
    // wrong path.
    ASSERT_EQ(machine.fault(), "");
    EXPECT_EQ(std::string(cServerList::cachePath().buffer), machine.roaming("qelvo/qelvo/servers.json"));
}

} // namespace
