#include "platform/analytics/tests/ClientFixture.h"

#include <cstdlib>
#include <fstream>

namespace platform::analytics::testing {
namespace {

/// A certificate authority made for the test, and a server certificate it issued for 127.0.0.1.
class HttpsTest : public ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        std::ofstream(pki_ / "server.ext") << "subjectAltName=IP:127.0.0.1\n";
        const std::string folder = pki_.path().string();
        const std::string script =
            "cd '" + folder + "' && "
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
            "-subj '/CN=Analytics Test CA' -keyout ca.key -out ca.pem && "
            "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
            "-subj '/CN=127.0.0.1' -keyout server.key -out server.csr && "
            "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 1 "
            "-extfile server.ext -out server.pem";
        ASSERT_EQ(std::system(("(" + script + ") >/dev/null 2>&1").c_str()), 0) << "openssl could not make the test CA";
    }

    platform::testing::TemporaryFolder pki_;
};

TEST_F(HttpsTest, EventsAreDeliveredToACollectorTrustedThroughTheCaBundle)
{
    Collector collector(0, Collector::Tls{pki_ / "server.pem", pki_ / "server.key"});
    auto settings = configuration(collector.port());
    settings.scheme = "https";
    settings.caBundle = pki_ / "ca.pem";
    Analytics client(settings);
    client.track("Secure");
    flushAndWait(client);

    const auto events = collector.deliveredEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("event"), "Secure");
}

TEST_F(HttpsTest, CollectorWithAnUntrustedCertificateGetsNothing)
{
    auto capture = platform::log::CapturingSink::install();
    Collector collector(0, Collector::Tls{pki_ / "server.pem", pki_ / "server.key"});
    auto settings = configuration(collector.port());
    settings.scheme = "https";
    Analytics client(settings);
    client.track("Secure");
    flushAndWait(client);

    EXPECT_TRUE(collector.deliveredEvents().empty());
    EXPECT_FALSE(capture->texts("analytics").empty());
}

} // namespace
} // namespace platform::analytics::testing
