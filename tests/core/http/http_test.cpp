/*
 * Runs the HTTP client against local test servers and checks blocking calls, background calls,
 * file names, resumption, retries, TLS and error texts. A background test hands the client
 * delegates that write into an sCalls, pumps the UI message port through complete() until one of
 * them sets an outcome, and then looks at what was recorded. The fixture shares one set of servers
 * across the suite, starts and stops the async manager around each test, and fails a test that
 * leaves a delegate alive. Tests that need other settings or a connection cache of their own build
 * a separate cHttpCURL, while the rest share the library's client with its retries switched off.
 * What each attempt did is collected on the worker thread in sAttempts and read under its lock.
 */
#include "core/base/owner.h"
#include "core/http/http_curl.h"
#include "core/stream/stream_memory.h"
#include "core/task/async_manager.h"
#include "core/task/message_port.h"
#include "core/value/list.h"
#include "core/value/table.h"
#include "support/env.h"
#include "support/http_test_servers.h"
#include "support/temp_dir.h"
#include "support/wine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using qv::test::cHttpTestServers;

using tMemory = cOwner<cStreamMemory>;
using tTable = cOwner<cTable>;
using tList = cOwner<cList>;

// Uses the stream's size instead of looking for a terminator, so zero bytes in a body are kept and
// count towards its length.
std::string text(cStreamMemory* stream) {
    return std::string(stream->getBuffer(), static_cast<size_t>(stream->getSize()));
}

// Text that does not parse marks the test as failed but does not stop it: the table is returned
// anyway, and the caller's lookups then report missing keys.
tTable parse(const cString& json) {
    tTable table(createTable());
    EXPECT_TRUE(table->fromJson(json.buffer, json.length)) << json.buffer;
    return table;
}

// Counts live delegates, so a test can see that a request released every one it was given.
std::atomic<int> gDelegatesAlive{0};

// Records the calls of one background request; every record it receives is copied.
struct sCalls {
    // One record for each progress call, in order. filenames and mimes grow in step with it, so
    // one index means the same report in all three.
    std::vector<sDownloadArgs> progress;
    std::vector<std::string> filenames; // filename at each report ("" while null)
    std::vector<std::string> mimes;
    std::vector<sUploadArgs> uploads;
    sDownloadArgs download{};
    sUploadArgs upload{};
    sResponseArgs response{};
    // Holds the reply body after request(), but the file name from the success call after a
    // download.
    std::string content;
    // Turned to text inside the call, so nothing here refers to the reply table once the delegate
    // has returned.
    std::string json;
    bool replyWasNull = false;
    std::string error;   // the reason handed to the error call
    int code = 0;        // the status in postJsonAsync's error table
    // Empty means still running. complete() waits on this field, so a completion delegate that
    // leaves it empty makes the wait run to its time limit.
    std::string outcome; // "success" or "error" once completed
};

// Adapts a plain function to the delegate interface and hands it the sCalls to record into. It
// keeps a reference, so the sCalls has to outlive the request the delegate was given to.
template <typename A>
class cCallDelegate final : public cDelegate<A> {
public:
    using tFunction = void (*)(sCalls&, A*);
    cCallDelegate(sCalls& calls, tFunction function) : calls_(calls), function_(function) {
        ++gDelegatesAlive;
    }
    // The object frees itself here. With the destructor private it can live only on the heap and
    // end only through this call, which must come exactly once.
    void release() override { delete this; }
    void invoke(A* args, void*) override { function_(calls_, args); }

private:
    // Counting down in the destructor ties gDelegatesAlive to the object's real end, so zero means
    // that each delegate constructed was also destroyed.
    ~cCallDelegate() override { --gDelegatesAlive; }
    sCalls& calls_;
    tFunction function_;
};

// Returns a heap object that belongs to the request it is passed to. A has to be spelled out at
// the call, because it cannot be deduced from a parameter type nested in cCallDelegate<A>.
template <typename A>
cDelegate<A>* on(sCalls& calls, typename cCallDelegate<A>::tFunction function) {
    return new cCallDelegate<A>(calls, function);
}

// Shared ground of the tests: the servers, the settings of the library's client, and helpers that
// run one background request to its end.
class HttpTest : public ::testing::Test {
protected:
    // Runs once for the suite, so anything a server remembers, such as a count of tries, carries
    // over from one test to the next.
    static void SetUpTestSuite() { servers_ = new cHttpTestServers(); }
    static void TearDownTestSuite() {
        delete servers_;
        servers_ = nullptr;
    }
    void SetUp() override {
        // A non-empty fault is printed by the comparison, and the fatal failure keeps the test
        // body from running against servers that did not come up.
        ASSERT_EQ(servers_->fault(), "");
        // Starting from zero keeps a delegate leaked by one test from failing the tests after it
        // as well.
        gDelegatesAlive = 0;
        // One attempt per request, so failures show at once; the retries have tests of their own.
        savedRetries_ = library()->retries;
        // This reaches the shared client alone. A cHttpCURL built inside a test has its own
        // retries and must set them itself.
        library()->retries = 0;
        getAsyncMgr()->start();
    }
    void TearDown() override {
        // The manager is stopped before the count is read, so delegates let go of while it stops
        // still count as released.
        getAsyncMgr()->stop();
        library()->retries = savedRetries_;
        EXPECT_EQ(gDelegatesAlive.load(), 0) << "every delegate given to a request is released";
    }

    // retries is reached through the concrete class, so SetUp and TearDown depend on the library's
    // client being a cHttpCURL.
    static cHttpCURL* library() { return dynamic_cast<cHttpCURL*>(getHttp()); }
    static std::string url(const std::string& path) { return servers_->plain(path); }
    static std::string secureUrl(const std::string& path) { return servers_->secure(path); }
    static const std::string& caFile() { return servers_->caFile(); }

    // Runs UI ticks until the request has completed.
    static bool complete(const sCalls& calls, int milliseconds = 10000) {
        // The delegates run while messages are pumped here, so a background request cannot finish
        // for a test that does not call this. False means that the limit, ten seconds by default,
        // passed first.
        return runMessagesUntil(
            getMessagePort(), [&] { return !calls.outcome.empty(); }, milliseconds);
    }

    // The three delegates of a download that record into calls.
    struct sDownloadDelegates {
        cDelegate<sDownloadArgs>* progress;
        cDelegate<sDownloadArgs>* success;
        cDelegate<sDownloadArgs>* error;
    };
    // Each call makes three new delegates that must all be handed to a request. A set left unused
    // would show up as a leak in TearDown.
    static sDownloadDelegates downloadDelegates(sCalls& calls) {
        return {on<sDownloadArgs>(calls,
                                  [](sCalls& c, sDownloadArgs* a) {
                                      // Leaves outcome alone, so the wait goes on after a progress
                                      // call. The texts are copied into strings because the copied
                                      // record holds no more than what the call passed in.
                                      c.progress.push_back(*a);
                                      c.filenames.push_back(a->filename ? a->filename : "");
                                      c.mimes.push_back(a->mime ? a->mime : "");
                                  }),
                on<sDownloadArgs>(calls,
                                  [](sCalls& c, sDownloadArgs* a) {
                                      c.download = *a;
                                      // The file name goes into content here, with null recorded
                                      // as an empty string.
                                      c.content = a->filename ? a->filename : "";
                                      c.outcome = "success";
                                  }),
                on<sDownloadArgs>(calls, [](sCalls& c, sDownloadArgs* a) {
                    c.download = *a;
                    // A missing reason becomes visible text, so a null can be told from an empty
                    // reason and does not crash the string.
                    c.error = a->error ? a->error : "(null)";
                    c.outcome = "error";
                })};
    }

    // downloadAsync into a fresh memory stream, run to completion.
    static void downloadAsync(cHttp* http, const std::string& address, int size, sCalls& calls,
                              cStreamMemory* stream, int flags = HTTP_FOLLOW_REDIRECTS,
                              int method = HTTP_GET) {
        // The ASSERT checks below leave this helper and not the calling test. The test notices by
        // its own check of outcome, which is still empty if the request never started or never
        // ended.
        const sDownloadDelegates delegates = downloadDelegates(calls);
        // The 1 is a timeout of one second, kept short on purpose: a slower transfer in
        // DownloadAsyncSucceedsOnlyOn200AndIgnoresItsTimeout has to outlast it. size is the length
        // the caller expects, with 0 for unknown.
        ASSERT_NE(http->downloadAsync(address.c_str(), method, nullptr, stream, 1, flags, size, nullptr,
                                      delegates.progress, delegates.success, delegates.error),
                  nullptr);
        ASSERT_TRUE(complete(calls));
    }

    // requestAsync run to completion; calls.content holds the reply of a success.
    static void request(const std::string& address, int method, sCalls& calls) {
        // The first delegate turns a progress call into an outcome that no test accepts, so one
        // arriving ahead of the completion can end the wait and fail the test.
        ASSERT_NE(getHttp()->requestAsync(
                      address.c_str(), method, nullptr, nullptr,
                      on<sResponseArgs>(calls, [](sCalls& k, sResponseArgs*) { k.outcome = "progress?"; }),
                      on<sResponseArgs>(calls,
                                        [](sCalls& k, sResponseArgs* a) {
                                            k.response = *a;
                                            // Copied by length while the reply is at hand, so the
                                            // check after completion does not depend on the reply
                                            // buffer still being there.
                                            k.content.assign(a->content, static_cast<size_t>(a->length));
                                            k.outcome = "success";
                                        }),
                      on<sResponseArgs>(calls,
                                        [](sCalls& k, sResponseArgs* a) {
                                            // content is not read on this path, since a failed
                                            // request can come with a null one.
                                            k.response = *a;
                                            k.error = a->error ? a->error : "(null)";
                                            k.outcome = "error";
                                        })),
                  nullptr);
        ASSERT_TRUE(complete(calls));
    }

    // body may be null, which the client sends as an empty object. The reply table is read only
    // inside the delegates, and what the tests need from it is kept as text and numbers.
    static void postJson(cHttp* http, const std::string& address, cTable* body, sCalls& calls) {
        ASSERT_NE(http->postJsonAsync(address.c_str(), body, 5, nullptr,
                                      on<cTable>(calls,
                                                 [](sCalls& c, cTable* reply) {
                                                     c.json = reply ? reply->toJson() : "";
                                                     c.outcome = "success";
                                                 }),
                                      on<cTable>(calls,
                                                 [](sCalls& c, cTable* reply) {
                                                     // Noted before the table is touched, so a failure
                                                     // without a table is recorded for the test to judge
                                                     // instead of being dereferenced.
                                                     c.replyWasNull = reply == nullptr;
                                                     if (reply) {
                                                         const char* error = reply->getString("error");
                                                         c.error = error ? error : "(null)";
                                                         c.code = reply->getInt("code");
                                                     }
                                                     c.outcome = "error";
                                                 })),
                  nullptr);
        ASSERT_TRUE(complete(calls));
    }

    // Static because the suite hooks that create and delete it are static. It is valid from
    // SetUpTestSuite to TearDownTestSuite.
    static cHttpTestServers* servers_;
    // The shared client outlives each test, so its former setting is kept here for TearDown to put
    // back.
    int savedRetries_ = 0;
};

cHttpTestServers* HttpTest::servers_ = nullptr;

// Wine's Schannel verifies nothing unless given an authority file (Windows checks against its store), so
// under Wine a certificate from an unknown authority cannot be seen refused.
constexpr const char* kWineTrustsAnyone =
    "Wine's TLS accepts any certificate when no authority file is given";

TEST_F(HttpTest, BlockingRequestsSendTheirHeaderLines) {
    cHttp* http = getHttp();
    EXPECT_STREQ(http->get(url("/text?body=abc").c_str(), nullptr, 5).buffer, "abc");
    EXPECT_STREQ(http->get(url("/status/404").c_str(), nullptr, 5).buffer, "status 404")
        << "error bodies too";

    // The JSON Accept line goes out only when the caller gives no lines: a single X-Test line is
    // enough to drop it. The User-Agent is sent in both cases.
    const struct {
        const char* what;
        std::vector<const char*> callerLines;
        bool jsonLines;
    } posts[] = {
        {"no caller lines: sent as JSON", {}, true},
        {"caller lines replace the JSON pair", {"X-Test: 1"}, false},
    };
    for (const auto& c : posts) {
        // In the first case this list is empty and not null, so the test also shows that an empty
        // list counts as no caller lines.
        tList headers(new cList());
        for (const char* line : c.callerLines)
            headers->addString(line);
        // /echo answers with a JSON table of the method, the body and the header lines it
        // received, which lets the test see the request from the server's side.
        tTable echo = parse(http->post(url("/echo").c_str(), "{\"a\":1}", headers.get(), 5));
        cTable* seen = echo->getTable("headers");
        ASSERT_NE(seen, nullptr) << c.what;
        EXPECT_STREQ(echo->getString("method"), "POST");
        EXPECT_STREQ(echo->getString("body"), "{\"a\":1}");
        EXPECT_STREQ(seen->getString("User-Agent"), "qelvo/1.0") << c.what;
        // Null when the line was not sent, so it is tested before a string is made from it. One
        // comparison then covers both cases: present in the first, absent or different in the
        // second.
        const char* accept = seen->getString("Accept");
        EXPECT_EQ(accept && std::string(accept) == "application/json", c.jsonLines) << c.what;
        if (c.jsonLines)
            EXPECT_STREQ(seen->getString("Content-Type"), "application/json; charsets=utf-8");
        else
            EXPECT_STREQ(seen->getString("X-Test"), "1");
    }
}

TEST_F(HttpTest, DownloadAndUploadAnswerByStatus) {
    cHttp* http = getHttp();
    // The blocking download takes 201 and 204 as success as well as 200, and /redirect/2 is judged
    // by the response at the end of its two hops.
    const struct {
        const char* path;
        bool ok;
    } downloads[] = {{"/status/200", true},  {"/status/201", true},  {"/status/204", true},
                     {"/status/404", false}, {"/status/500", false}, {"/redirect/2", true}};
    for (const auto& c : downloads) {
        tMemory stream(createMemoryStream());
        EXPECT_EQ(
            http->download(url(c.path).c_str(), HTTP_GET, nullptr, stream.get(), 5, HTTP_FOLLOW_REDIRECTS),
            c.ok)
            << c.path;
        if (!c.ok) {
            EXPECT_EQ(stream->getSize(), 0) << c.path << ": an error page never reaches the stream";
        }
    }
    // The last argument leaves out HTTP_FOLLOW_REDIRECTS, so the 302 is itself the final answer
    // and its body must stay out of the stream like that of an error page.
    tMemory unfollowed(createMemoryStream());
    EXPECT_FALSE(http->download(url("/redirect/1").c_str(), HTTP_GET, nullptr, unfollowed.get(), 5, 0))
        << "a 302 without following is no success";
    EXPECT_EQ(unfollowed->getSize(), 0);

    const struct {
        const char* what;
        std::vector<const char*> lines;
        const char* contentType;
    } uploads[] = {
        {"octet-stream by default", {}, "application/octet-stream"},
        {"a caller's type in any case wins", {"  content-type: image/png"}, "image/png"},
    };
    for (const auto& c : uploads) {
        tList headers(new cList());
        for (const char* line : c.lines)
            headers->addString(line);
        tMemory body(createMemoryStream());
        body->write("payload", 7); // sent from the start whatever the position
        ASSERT_TRUE(http->upload(url("/echo").c_str(), HTTP_PUT, headers.get(), body.get(), 5)) << c.what;
    }
}

TEST_F(HttpTest, EveryKindWithAMethodSendsIt) {
    // The numeric value appears in failure messages: 0 is Download, 1 DownloadAsync, 2
    // RequestAsync and 3 Upload.
    enum class eKind { Download, DownloadAsync, RequestAsync, Upload };
    // The first row sends GET to an echo that expects POST and must fail. It proves that the echo
    // really compares methods; without it, the successes below would show nothing.
    const struct {
        eKind kind;
        int method;
        const char* sent; // the method the server must see
        bool ok = true;
    } cases[] = {
        {eKind::Download, HTTP_GET, "POST", false}, // the echo tells methods apart
        {eKind::Download, HTTP_POST, "POST"},
        {eKind::Download, HTTP_PUT, "PUT"},
        {eKind::Download, HTTP_DELETE, "DELETE"},
        {eKind::Download, 9, "GET"}, // unknown codes are sent as GET
        {eKind::DownloadAsync, HTTP_POST, "POST"},
        {eKind::DownloadAsync, HTTP_PUT, "PUT"},
        {eKind::DownloadAsync, HTTP_DELETE, "DELETE"},
        {eKind::RequestAsync, HTTP_POST, "POST"},
        {eKind::RequestAsync, HTTP_PUT, "PUT"},
        {eKind::RequestAsync, HTTP_DELETE, "DELETE"},
        {eKind::Upload, HTTP_POST, "POST"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.sent) + " by kind " + std::to_string(static_cast<int>(c.kind));
        // Only the upload sends a body; the echo answers 409 when method or body differ from the query.
        const bool withBody = c.kind == eKind::Upload;
        // The query tells the echo what to expect. A download by PUT asks for
        // /echo?method=PUT&body= and the upload for /echo?method=POST&body=payload.
        const std::string address =
            url(std::string("/echo?method=") + c.sent + "&body=" + (withBody ? "payload" : ""));
        // The target of a download but the source of an upload, which is why it is filled only in
        // the Upload case.
        tMemory stream(createMemoryStream());
        sCalls calls;
        switch (c.kind) {
        case eKind::Download:
            EXPECT_EQ(getHttp()->download(address.c_str(), c.method, nullptr, stream.get(), 5, 0), c.ok)
                << what;
            break;
        case eKind::DownloadAsync:
            // Size and flags are passed as zero because the method is the last parameter. Success
            // needs a 200 here, so the echo's 409 would come back as an error.
            downloadAsync(getHttp(), address, 0, calls, stream.get(), 0, c.method);
            EXPECT_EQ(calls.outcome, "success") << what;
            break;
        case eKind::RequestAsync:
            request(address, c.method, calls);
            EXPECT_EQ(calls.outcome, "success") << what;
            break;
        case eKind::Upload:
            stream->write("payload", 7);
            EXPECT_TRUE(getHttp()->upload(address.c_str(), c.method, nullptr, stream.get(), 5)) << what;
            break;
        }
    }
}

TEST_F(HttpTest, OnlyHttpAndHttpsAreSpoken) {
    cHttp* http = getHttp();
    tMemory stream(createMemoryStream());
    // The stream is checked as well as the result, so file bytes that slipped through before the
    // refusal would still be noticed.
    EXPECT_FALSE(http->download("file:///etc/hostname", HTTP_GET, nullptr, stream.get(), 5, 0));
    EXPECT_EQ(stream->getSize(), 0);
    // A blocking get has no separate error result: a failure comes back as an empty string.
    EXPECT_STREQ(http->get("file:///etc/hostname", nullptr, 5).buffer, "");
    // The server sends the client on to the file address, and following is switched on, so the
    // failure comes from the protocol of the target and not from an unfollowed redirect.
    const std::string toFile = url("/to?url=file:///etc/hostname");
    EXPECT_FALSE(http->download(toFile.c_str(), HTTP_GET, nullptr, stream.get(), 5, HTTP_FOLLOW_REDIRECTS))
        << "nor through a redirect";
    EXPECT_EQ(stream->getSize(), 0);
}

TEST_F(HttpTest, TlsPeersAreVerifiedAgainstTheConfiguredAuthority) {
    const std::string address = secureUrl("/text?body=secret");
    const bool wine = qv::test::runningUnderWine();
    // Separate clients keep the authority settings of this test away from the library's shared
    // client.
    cHttpCURL untrusting(nullptr, -1);
    untrusting.caBundle = "";
    if (!wine) {
        EXPECT_STREQ(untrusting.get(address.c_str(), nullptr, 5).buffer, "")
            << "an unknown authority is refused";
    }

    // The same address works once the servers' own authority file is set, which shows that the
    // refusal above concerned trust and not the address or the server.
    cHttpCURL trusting(nullptr, -1);
    trusting.caBundle = caFile().c_str();
    EXPECT_STREQ(trusting.get(address.c_str(), nullptr, 5).buffer, "secret");

    // The authority file named by the environment, under a name that is not ASCII.
    cTempDir folder;
    // The two escaped bytes are the UTF-8 form of one letter, a with two dots above it.
    const std::string named = folder.file("Zertifikat \xC3\xA4.pem");
    // u8path states that both names are UTF-8. On Windows a plain narrow string would be read in
    // the system code page, and the copy would get a different name.
    std::filesystem::copy_file(std::filesystem::u8path(caFile()), std::filesystem::u8path(named));
    {
        // The variable has to be set before the client is built, because caBundle already holds
        // its value right after construction. The enclosing braces limit it to this one client.
        cScopedEnv bundle("QVSETUP_CA_BUNDLE", named.c_str());
        cHttpCURL fromEnvironment(nullptr, -1);
        EXPECT_STREQ(fromEnvironment.caBundle.buffer, named.c_str());
        EXPECT_STREQ(fromEnvironment.get(address.c_str(), nullptr, 5).buffer, "secret");
    }

    for (const char* scheme : {"https", "HTTPS", "hTtPs"}) {
        const std::string downgrade = scheme + secureUrl("/to?url=" + url("/text")).substr(5);
        tMemory stream(createMemoryStream());
        EXPECT_FALSE(
            trusting.download(downgrade.c_str(), HTTP_GET, nullptr, stream.get(), 5, HTTP_FOLLOW_REDIRECTS))
            << scheme << " is never redirected to plain http";
        EXPECT_EQ(stream->getSize(), 0) << scheme;
    }
    // Comes last so that the other checks have already run under Wine. The test is then reported
    // as skipped and not as fully passed.
    if (wine)
        GTEST_SKIP() << kWineTrustsAnyone << ", so the refusal of an unknown authority did not run";
}

TEST_F(HttpTest, BodiesAreSentAgainWhenAKeptConnectionTurnsOutClosed) {
    const std::string address = servers_->closing("/");
    cHttpCURL http(nullptr, -1); // a connection cache of its own
    // The first request opens the connection; every later one finds it dropped and must send its body
    // again on a fresh connection.
    EXPECT_STREQ(parse(http.get(address.c_str(), nullptr, 5))->getString("method"), "GET");
    // The cases share one client and depend on their order: each leaves behind a kept connection
    // that the next one finds closed. The functions take the client as an argument because
    // function pointers cannot capture it.
    const struct {
        const char* what;
        bool (*send)(cHttpCURL& http, const std::string& address);
    } cases[] = {
        {"post",
         [](cHttpCURL& http, const std::string& address) {
             const char* body = parse(http.post(address.c_str(), "{\"a\":1}", nullptr, 5))->getString("body");
             return body && std::string(body) == "{\"a\":1}";
         }},
        {"upload POST",
         [](cHttpCURL& http, const std::string& address) {
             tMemory body(createMemoryStream());
             body->write("payload", 7);
             return http.upload(address.c_str(), HTTP_POST, nullptr, body.get(), 5);
         }},
        {"upload PUT",
         [](cHttpCURL& http, const std::string& address) {
             tMemory body(createMemoryStream());
             body->write("payload", 7);
             return http.upload(address.c_str(), HTTP_PUT, nullptr, body.get(), 5);
         }},
        {"postJsonAsync",
         [](cHttpCURL& http, const std::string& address) {
             sCalls calls;
             postJson(&http, address, nullptr, calls);
             // This server's reply holds just the body and the method, so the whole text can be
             // compared. The body is the {} that stands in for a null table.
             return calls.outcome == "success" && calls.json == "{\"body\":\"{}\",\"method\":\"POST\"}";
         }},
        {"uploadAsync",
         [](cHttpCURL& http, const std::string& address) {
             tMemory body(createMemoryStream());
             body->write("payload", 7);
             // Rewound after writing, which the blocking uploads above do without.
             body->seek(0, SEEK_SET);
             sCalls calls;
             EXPECT_NE(http.uploadAsync(
                           address.c_str(), HTTP_PUT, nullptr, body.get(), nullptr, nullptr,
                           on<sUploadArgs>(calls, [](sCalls& k, sUploadArgs*) { k.outcome = "success"; }),
                           on<sUploadArgs>(calls, [](sCalls& k, sUploadArgs*) { k.outcome = "error"; })),
                       nullptr);
             // Waiting here also keeps calls and body in place while the delegates and the upload
             // still use them.
             return complete(calls) && calls.outcome == "success";
         }},
    };
    for (const auto& c : cases) {
        // Taken before each case, because exactly one more drop proves that the kept connection
        // was tried. An unchanged count would mean a fresh connection from the start, and the
        // resending would not have been tested.
        const int dropped = servers_->dropped();
        ASSERT_GE(dropped, 0) << "the closing server answers";
        EXPECT_TRUE(c.send(http, address)) << c.what;
        EXPECT_EQ(servers_->dropped(), dropped + 1)
            << c.what << ": the kept connection was reused and dropped";
    }
}

TEST_F(HttpTest, DownloadAsyncTakesNameAndLengthFromTheFinalResponse) {
    sCalls calls;
    tMemory stream(createMemoryStream());
    // The size is 0, so the total of 14 checked below has to come from the response: "the final
    // body" is 14 bytes long. Neither redirect on the way may leave its own name, length or body
    // behind.
    downloadAsync(getHttp(), url("/redirect/2"), 0, calls, stream.get());
    EXPECT_EQ(calls.outcome, "success");
    EXPECT_EQ(text(stream.get()), "the final body");
    EXPECT_EQ(calls.content, "final.zip");
    EXPECT_EQ(calls.download.total, 14);
    EXPECT_EQ(calls.download.received, 14);
    // The record hands back the very stream the caller gave, not a copy.
    EXPECT_EQ(calls.download.stream, stream.get());
}

TEST_F(HttpTest, DownloadFileNamesAreOnlyNames) {
    // The server undoes one layer of percent signs to build the header. a%2520b.zip is sent as
    // a%20b.zip, which the client decodes to "a b.zip". Decoding has to come before the folders
    // are cut off: ..%5C..%5Cevil.bat contains no separator until it is decoded, and then only
    // evil.bat may remain. Names that decode to ".." or contain a line break are dropped
    // altogether.
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/disposition?value=attachment%3B%20filename%3Da%2520b.zip", "a b.zip"},
        {"/disposition?value=attachment%3B%20FileName%20%3D%20x.zip%3B%20size%3D1", "x.zip"},
        {"/files/pkg.zip?x=1", "pkg.zip"},
        {"/disposition?value=attachment%3B%20filename%3D..%2F..%2Fevil.sh", "evil.sh"},
        {"/disposition?value=attachment%3B%20filename%3D..%255C..%255Cevil.bat", "evil.bat"},
        {"/disposition?value=attachment%3B%20filename%3D%252e%252e", ""},
        {"/disposition?value=attachment%3B%20filename%3Da%250Ab", ""},
        {"/disposition?value=attachment%3B%20filename%3D%22..%2F..%2Fx.zip%22", "x.zip"},
        {"/disposition?value=attachment%3B%20filename%3D%22a%3Bb%20c.zip%22%3B%20size%3D1", "a;b c.zip"},
    };
    for (const auto& c : cases) {
        sCalls calls;
        tMemory stream(createMemoryStream());
        downloadAsync(getHttp(), url(c.path), 0, calls, stream.get());
        // A name that is refused does not fail the download. It arrives as null or empty, which
        // the success delegate records alike.
        EXPECT_EQ(calls.outcome, "success") << c.path;
        EXPECT_EQ(calls.content, c.name) << c.path;
    }
}

TEST_F(HttpTest, DownloadAsyncReportsChunksOrWholePercents) {
    sCalls byPercent;
    tMemory stream(createMemoryStream());
    // With 1000 bytes expected and chunks of 300, the totals 300, 600, 900 and 1000 give 30, 60,
    // 90 and 100 percent. The gap keeps the chunks apart, since chunks read together would merge
    // their reports.
    downloadAsync(getHttp(), url("/chunks?size=1000&chunk=300&gap=60"), 1000, byPercent, stream.get());
    ASSERT_EQ(byPercent.outcome, "success");
    std::vector<int> percents;
    for (const sDownloadArgs& report : byPercent.progress)
        percents.push_back(report.percent);
    EXPECT_EQ(percents, (std::vector<int>{30, 60, 90, 100}));
    // Stops the test before the [0] lookups, which need at least one report.
    ASSERT_FALSE(byPercent.filenames.empty());
    EXPECT_EQ(byPercent.filenames[0], "chunks") << "set from the first chunk on";
    EXPECT_EQ(byPercent.mimes[0], "application/octet-stream");

    sCalls unsized;
    tMemory chunked(createMemoryStream());
    // Neither the caller nor the response gives a length, so there is nothing to take a percentage
    // of, and reports follow the bytes received.
    downloadAsync(getHttp(), url("/nolength"), 0, unsized, chunked.get());
    ASSERT_EQ(unsized.outcome, "success");
    ASSERT_FALSE(unsized.progress.empty());
    // Starts at 0 so that the first report has to carry bytes as well. Each later one must have
    // more than the one before, and the last must reach the full 300.
    int last = 0;
    for (const sDownloadArgs& report : unsized.progress) {
        EXPECT_EQ(report.total, 0) << "no Content-Length";
        EXPECT_GT(report.received, last);
        last = report.received;
    }
    EXPECT_EQ(last, 300);
}

TEST_F(HttpTest, DownloadAsyncSucceedsOnlyOn200AndIgnoresItsTimeout) {
    // The background download accepts 200 alone, so even a 204 is an error. The last row sends 600
    // bytes in six chunks with five gaps of 300 ms, hence the 1.5 s, and must still arrive whole.
    const struct {
        const char* path;
        const char* outcome;
        int code;
        int kept; // bytes that reached the stream: never an error page
    } cases[] = {
        {"/status/204", "error", 204, 0},
        {"/status/404", "error", 404, 0},
        {"/status/500", "error", 500, 0},
        {"/chunks?size=600&chunk=100&gap=300", "success", 200, 600}, // 1.5 s against a 1 s timeout
    };
    for (const auto& c : cases) {
        sCalls calls;
        tMemory stream(createMemoryStream());
        downloadAsync(getHttp(), url(c.path), 0, calls, stream.get());
        EXPECT_EQ(calls.outcome, c.outcome) << c.path;
        EXPECT_EQ(calls.download.code, c.code) << c.path;
        EXPECT_EQ(stream->getSize(), c.kept) << c.path;
    }
    tMemory stream(createMemoryStream());
    EXPECT_TRUE(getHttp()->download(url("/status/204").c_str(), HTTP_GET, nullptr, stream.get(), 5, 0))
        << "while the blocking download takes a 204";
}

TEST_F(HttpTest, AStalledTransferEndsThroughTheErrorPath) {
    cHttpCURL http(nullptr, -1);
    // A short limit on silence keeps the test quick. It is set on a client of its own, so other
    // tests keep the usual limit.
    http.stallSeconds = 1;
    // With retries the client could start the stalled transfer over and wait out the limit again.
    http.retries = 0;
    sCalls calls;
    tMemory stream(createMemoryStream());
    downloadAsync(&http, url("/stall"), 0, calls, stream.get());
    EXPECT_EQ(calls.outcome, "error");
    // The byte that arrived before the silence is still reported with the error.
    EXPECT_EQ(calls.download.received, 1);
}

TEST_F(HttpTest, PostJsonAsyncParsesObjectsAndRefusesTheRest) {
    sCalls echo;
    postJson(getHttp(), url("/echo"), nullptr, echo);
    ASSERT_EQ(echo.outcome, "success");
    tTable seen(createTable());
    // The reply went through toJson in the delegate and is parsed again here. The body inside it
    // is a string that itself holds JSON, so it is compared as exact text.
    ASSERT_TRUE(seen->fromJson(echo.json.c_str()));
    EXPECT_STREQ(seen->getString("body"), "{}") << "a null body is sent as {}";
    cTable* headers = seen->getTable("headers");
    ASSERT_NE(headers, nullptr);
    EXPECT_STREQ(headers->getString("Accept"), "application/json");
    EXPECT_STREQ(headers->getString("Content-Type"), "application/json; charsets=utf-8");

    tTable body(createTable());
    body->addInt("appid", 7);
    sCalls withBody;
    postJson(getHttp(), url("/echo"), body.get(), withBody);
    // Fills the same table anew, so headers, which points into its former content, is not used
    // after this.
    ASSERT_TRUE(seen->fromJson(withBody.json.c_str()));
    EXPECT_STREQ(seen->getString("body"), "{\"appid\":7}");

    // Success needs both a good status and a reply that parses as an object. /notjson fails on the
    // second, /status/500 on the first.
    const struct {
        const char* path;
        const char* outcome;
    } cases[] = {
        {"/json", "success"},     {"/notjson", "error"}, {"/status/204", "error"}, // nothing to parse
        {"/status/500", "error"}, {"/endless", "error"}, // refused past the reply limit instead of held
    };
    for (const auto& c : cases) {
        sCalls calls;
        postJson(getHttp(), url(c.path), nullptr, calls);
        EXPECT_EQ(calls.outcome, c.outcome) << c.path;
        // error and replyWasNull are filled in by the error delegate alone, so they say nothing
        // after a success.
        if (calls.outcome == "error") {
            EXPECT_FALSE(calls.replyWasNull) << c.path << ": the failure comes with its reason";
            EXPECT_FALSE(calls.error.empty()) << c.path;
        }
    }
}

// The bytes of /resumable and /bytes: a repeating alphabet, restarting every 64 KiB.
std::string servedBytes(size_t size) {
    std::string bytes(size, '\0');
    // Index 65535 gives 15, the letter p, and index 65536 starts again at a, where an unbroken
    // alphabet would go on with q. The jump makes a piece written at a wrong offset across that
    // border easier to notice.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + (i % 65536) % 26);
    return bytes;
}

// What a client's observer heard of each attempt, copied on the worker thread.
struct sAttempts {
    struct sSeen {
        int status;
        long long bytes;
        std::string url;
        std::string error;
    };
    // Watches http, which tries retries more times after a passing failure, at once.
    void watch(cHttpCURL& http, int retries = 0) {
        // Counts the tries after the first, so 2 allows three attempts in all and the default of 0
        // allows one.
        http.retries = retries;
        http.retryPauseMs = 1;
        http.observer = [this](const sRequestRecord& record) {
            // The worker thread appends while the test thread may be reading, and growing the
            // vector would move the entries under a reader.
            const std::lock_guard<std::mutex> hold(lock);
            seen.push_back({record.status, record.bytes, record.url, record.error});
        };
    }
    // Returns a copy made under the lock, so the caller can go through it without holding
    // anything.
    std::vector<sSeen> taken() {
        const std::lock_guard<std::mutex> hold(lock);
        return seen;
    }
    std::mutex lock;
    std::vector<sSeen> seen;
};

TEST_F(HttpTest, ADownloadCutOffContinuesWhereItBrokeOff) {
    constexpr int kSize = 300000;
    // The first attempt brings cut bytes and the second the rest: cut at 150000, a 206 adds the
    // other 150000. Without range support the server answers 200 and sends all 300000 again, which
    // must replace the first half and not be appended to it.
    const struct {
        const char* what;
        int cut;
        const char* more; // query beside size and cut
        int secondStatus;
        int secondBytes; // what the second attempt fetched
    } cases[] = {
        {"cut after the first byte", 1, "", 206, kSize - 1},
        {"cut at half", kSize / 2, "", 206, kSize / 2},
        {"cut before the last byte", kSize - 1, "", 206, 1},
        {"a server without ranges sends it all again", kSize / 2, "&ranges=0", 200, kSize},
    };
    for (const auto& c : cases) {
        cHttpCURL http(nullptr, -1);
        sAttempts attempts;
        // Two retries are allowed although one is enough, so the count of exactly two attempts
        // below means something.
        attempts.watch(http, 2);
        sCalls calls;
        tMemory stream(createMemoryStream());
        downloadAsync(
            &http, url("/resumable?size=" + std::to_string(kSize) + "&cut=" + std::to_string(c.cut) + c.more),
            0, calls, stream.get());
        ASSERT_EQ(calls.outcome, "success") << c.what << ": " << calls.error;
        // Compared inside EXPECT_TRUE so that a mismatch does not print 300000 bytes twice.
        EXPECT_TRUE(text(stream.get()) == servedBytes(kSize)) << c.what;
        // Covers the whole file over both attempts. Bytes that were sent twice are not counted
        // twice: the last row still gives 300000, not 450000.
        EXPECT_EQ(calls.download.received, kSize) << c.what;
        EXPECT_STREQ(calls.download.validator, "\"v1\"") << c.what;
        const auto seen = attempts.taken();
        ASSERT_EQ(seen.size(), 2u) << c.what;
        EXPECT_EQ(seen[0].bytes, c.cut) << c.what;
        EXPECT_NE(seen[0].error, "") << c.what;
        EXPECT_EQ(seen[1].status, c.secondStatus) << c.what;
        EXPECT_EQ(seen[1].bytes, c.secondBytes) << c.what;
    }
}

TEST_F(HttpTest, AResumedDownloadContinuesOnlyTheSameFile) {
    constexpr int kSize = 200000;
    constexpr int kHeld = 120000;
    // Only a matching validator on a server with ranges leads to a 206 that starts at 120000. In
    // the other rows the held part is not trusted, and the file is fetched again from 0 with
    // status 200.
    const struct {
        const char* what;
        const char* validator; // the one the held part came with
        const char* more;
        int status;
        int start; // where the reply's bytes began
    } cases[] = {
        {"the same file: only the rest", "\"v1\"", "", 206, kHeld},
        {"the file changed: all of it", "\"v0\"", "", 200, 0},
        {"no ranges served: all of it", "\"v1\"", "&ranges=0", 200, 0},
        {"nothing to name the file by: all of it", "", "", 200, 0},
        {"a range past the end: all of it", "\"v1\"", "&size=100", 200, 0},
    };
    for (const auto& c : cases) {
        // The last row asks for a file of 100 bytes, so the 120000 held bytes already reach past
        // its end.
        const bool shorter = std::string(c.more) == "&size=100";
        const int size = shorter ? 100 : kSize;
        cHttpCURL http(nullptr, -1);
        sAttempts attempts;
        attempts.watch(http);
        tMemory stream(createMemoryStream());
        // What the stream held is right for the same file and stale otherwise; a stale part must go.
        const std::string held = c.status == 206 ? servedBytes(kHeld) : std::string(kHeld, 'X');
        stream->write(held.data(), kHeld);
        sCalls calls;
        const sDownloadDelegates delegates = downloadDelegates(calls);
        // The size is left out in the last row because more brings its own, so that the query
        // names it once. The 200000 written here has to match kSize.
        const std::string address = url("/resumable?" + std::string(shorter ? "" : "size=200000") + c.more);
        ASSERT_NE(http.resumeDownloadAsync(address.c_str(), nullptr, stream.get(), kHeld, c.validator,
                                           HTTP_FOLLOW_REDIRECTS, nullptr, delegates.progress,
                                           delegates.success, delegates.error),
                  nullptr);
        ASSERT_TRUE(complete(calls));
        ASSERT_EQ(calls.outcome, "success") << c.what << ": " << calls.error;
        EXPECT_EQ(calls.download.code, c.status) << c.what;
        EXPECT_EQ(calls.download.start, c.start) << c.what;
        // The part already held is included, so a resumed file reports 200000 although only 80000
        // bytes were fetched.
        EXPECT_EQ(calls.download.received, size) << c.what;
        EXPECT_EQ(calls.download.total, size) << c.what;
        // A memory stream keeps what lies past the new end; the file's bytes are all rewritten.
        EXPECT_TRUE(text(stream.get()).substr(0, static_cast<size_t>(size)) == servedBytes(size)) << c.what;
        const auto seen = attempts.taken();
        ASSERT_FALSE(seen.empty()) << c.what;
        // Looks at the last attempt only, since the number of attempts is not fixed here. It
        // brings 200000 - 120000 = 80000 bytes for the same file, or the full size when start is
        // 0.
        EXPECT_EQ(seen.back().bytes, size - c.start) << c.what;
    }
}

TEST_F(HttpTest, PassingFailuresAreTriedAgainAndLastingOnesAreNot) {
    // Three attempts are the first try plus two retries, granted to failures that may pass. 501 is
    // a server error like 503, but trying again cannot help, so it gets one attempt, as does 404.
    const struct {
        const char* what;
        std::string address;
        size_t attempts;
        const char* word;
    } cases[] = {
        {"a failing server", url("/status/503"), 3, "503"},
        {"a refused connection", "http://127.0.0.1:1/", 3, "refused"},
        {"a missing file", url("/status/404"), 1, "404"},
        {"a server that cannot do it", url("/status/501"), 1, "501"},
    };
    for (const auto& c : cases) {
        // Goes through each row twice, as a download and as a JSON call, because both must follow
        // the same retry rule.
        for (const bool api : {false, true}) {
            cHttpCURL http(nullptr, -1);
            sAttempts attempts;
            attempts.watch(http, 2);
            sCalls calls;
            if (api) {
                postJson(&http, c.address, nullptr, calls);
            } else {
                tMemory stream(createMemoryStream());
                downloadAsync(&http, c.address, 0, calls, stream.get());
            }
            ASSERT_EQ(calls.outcome, "error") << c.what;
            EXPECT_EQ(attempts.taken().size(), c.attempts) << c.what << (api ? " (API)" : " (download)");
            EXPECT_NE(calls.error.find(c.word), std::string::npos) << c.what << ": " << calls.error;
            // The number of attempts has to appear in the reason exactly when there were three. A
            // failure after a single try must not mention it.
            EXPECT_EQ(calls.error.find("after 3 attempts") != std::string::npos, c.attempts == 3)
                << c.what << ": " << calls.error;
        }
    }

    // retries is left at its default here, so this part also needs that default to allow at least
    // two more tries.
    cHttpCURL http(nullptr, -1);
    http.retryPauseMs = 1;
    sCalls recovered;
    // The server fails the first two tries and answers the third, and its reply carries the count
    // of 3.
    postJson(&http, url("/flaky?fail=2&key=recovers"), nullptr, recovered);
    ASSERT_EQ(recovered.outcome, "success") << recovered.error;
    EXPECT_NE(recovered.json.find("\"tries\":3"), std::string::npos) << recovered.json;
}

TEST_F(HttpTest, TheRequestLogSeesNoSecrets) {
    cHttpCURL http(nullptr, -1);
    sAttempts attempts;
    // No retries, so exactly one record is expected.
    attempts.watch(http);
    std::string address = url("/text?token=hush");
    address.insert(address.find("://") + 3, "agent:secret@");
    sCalls calls;
    tMemory stream(createMemoryStream());
    downloadAsync(&http, address, 0, calls, stream.get());
    ASSERT_EQ(calls.outcome, "success") << calls.error;
    const auto seen = attempts.taken();
    ASSERT_EQ(seen.size(), 1u);
    // The recorded address must equal the bare one: user, password and the whole query are gone,
    // while host and path remain.
    EXPECT_EQ(seen[0].url, url("/text"));
    EXPECT_EQ(seen[0].status, 200);
    EXPECT_EQ(seen[0].bytes, 5);
}

TEST_F(HttpTest, FailuresSayWhy) {
    const bool wine = qv::test::runningUnderWine();
    cHttpCURL untrusting(nullptr, -1);
    untrusting.caBundle = "";
    untrusting.retries = 0;
    cHttpCURL trusting(nullptr, -1);
    trusting.caBundle = caFile().c_str();
    trusting.stallSeconds = 1;
    trusting.retries = 0;
    // The rows after the first use the client that knows the servers' authority, so that the https
    // redirect fails because of its target and not because of the certificate.
    const struct {
        const char* what;
        cHttp* http;
        std::string address;
        const char* word; // the reason names it
    } downloads[] = {
        {"untrusted certificate", &untrusting, secureUrl("/text"), "certificate"},
        {"stall", &trusting, url("/stall"), "stalled"},
        {"https to http", &trusting, secureUrl("/to?url=" + url("/text")), "redirect"},
        {"another protocol", &trusting, url("/to?url=file:///etc/hostname"), "redirect"},
        {"refused connection", &trusting, "http://127.0.0.1:1/", "refused"},
        {"status", &trusting, url("/status/404"), "404"},
    };
    std::vector<std::string> reasons;
    for (const auto& c : downloads) {
        // Under Wine this request would not be refused, so the row has no error to examine.
        if (wine && c.http == &untrusting)
            continue;
        sCalls calls;
        tMemory stream(createMemoryStream());
        downloadAsync(c.http, c.address, 0, calls, stream.get());
        ASSERT_EQ(calls.outcome, "error") << c.what;
        EXPECT_NE(calls.error.find(c.word), std::string::npos) << c.what << ": " << calls.error;
        // Kept for the comparison in pairs at the end of the test.
        reasons.push_back(calls.error);
    }

    sCalls tooLarge;
    // The client gives up on this reply by itself once it passes the limit, and the code stays 0
    // instead of showing the server's status.
    request(url("/endless"), HTTP_GET, tooLarge);
    ASSERT_EQ(tooLarge.outcome, "error");
    EXPECT_EQ(tooLarge.response.code, 0);
    EXPECT_NE(tooLarge.error.find("16 MiB"), std::string::npos) << tooLarge.error;
    reasons.push_back(tooLarge.error);

    sCalls json;
    postJson(getHttp(), url("/status/500"), nullptr, json);
    ASSERT_EQ(json.outcome, "error");
    // The JSON call has no response record, so its status travels in the error table beside the
    // text.
    EXPECT_EQ(json.code, 500);
    EXPECT_NE(json.error.find("500"), std::string::npos) << json.error;

    // Compares each pair once. The word checks alone are not enough: the two redirect rows share a
    // word, yet their full reasons must still differ.
    for (size_t i = 0; i < reasons.size(); ++i)
        for (size_t j = i + 1; j < reasons.size(); ++j)
            EXPECT_NE(reasons[i], reasons[j]);
    if (wine)
        GTEST_SKIP() << kWineTrustsAnyone << ", so the refusal of an unknown authority did not run";
}

TEST_F(HttpTest, RequestAsyncAndUploadAsync) {
    // A 204 is a success with empty content here, unlike in downloadAsync and postJsonAsync, which
    // both treat it as an error.
    const struct {
        const char* path;
        int method;
        int code;
        const char* content; // null: the error call
    } requests[] = {
        {"/text?body=abc", HTTP_GET, 200, "abc"},
        {"/status/204", HTTP_GET, 204, ""},
        {"/status/404", HTTP_GET, 404, nullptr},
    };
    for (const auto& c : requests) {
        sCalls calls;
        request(url(c.path), c.method, calls);
        EXPECT_EQ(calls.outcome, c.content ? "success" : "error") << c.path;
        // The status is reported on the error path too, so a caller can tell a 404 from a request
        // that got no answer.
        EXPECT_EQ(calls.response.code, c.code) << c.path;
        if (c.content)
            EXPECT_EQ(calls.content, c.content) << c.path;
        else
            EXPECT_EQ(calls.response.content, nullptr);
    }

    sCalls puts;
    tMemory body(createMemoryStream());
    body->write("0123456789", 10);
    body->seek(0, SEEK_SET);
    ASSERT_NE(getHttp()->uploadAsync(
                  url("/echo").c_str(), HTTP_PUT, nullptr, body.get(), nullptr,
                  on<sUploadArgs>(puts, [](sCalls& k, sUploadArgs* a) { k.uploads.push_back(*a); }),
                  on<sUploadArgs>(puts,
                                  [](sCalls& k, sUploadArgs* a) {
                                      k.upload = *a;
                                      k.outcome = "success";
                                  }),
                  on<sUploadArgs>(puts, [](sCalls& k, sUploadArgs*) { k.outcome = "error"; })),
              nullptr);
    ASSERT_TRUE(complete(puts));
    EXPECT_EQ(puts.outcome, "success");
    // The opening report with nothing sent and at least one later report make two. How many come
    // in between depends on the transfer, so no exact count is asked for.
    ASSERT_GE(puts.uploads.size(), 2u);
    EXPECT_EQ(puts.uploads.front().sent, 0) << "a first report before anything is sent";
    EXPECT_EQ(puts.uploads.front().total, 10);
    EXPECT_EQ(puts.upload.sent, 10);
}

TEST_F(HttpTest, ARequestWithoutAQueueReleasesItsDelegates) {
    // The first argument names a message queue that does not exist, so the client has nowhere to
    // deliver its calls.
    cHttpCURL http("no such queue", -1);
    sCalls calls;
    tMemory stream(createMemoryStream());
    // The request is refused with null, and the delegates must be released before the call
    // returns. The missing error delegate is null, which has to be accepted as well.
    EXPECT_EQ(http.downloadAsync(url("/text").c_str(), HTTP_GET, nullptr, stream.get(), 5, 0, 0, nullptr,
                                 on<sDownloadArgs>(calls, [](sCalls&, sDownloadArgs*) {}),
                                 on<sDownloadArgs>(calls, [](sCalls&, sDownloadArgs*) {}), nullptr),
              nullptr);
    // Checked at once and without pumping messages, which shows that the release does not wait for
    // a later tick or for the manager to stop.
    EXPECT_EQ(gDelegatesAlive.load(), 0);
}

} // namespace
