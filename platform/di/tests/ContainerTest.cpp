#include "platform/di/Container.h"
#include "platform/di/Injected.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace platform::di {
namespace {

struct Service {
    virtual ~Service() = default;
    virtual int value() const = 0;
};

struct Counted : Service {
    static inline std::atomic<int> made = 0;
    Counted() { ++made; }
    int value() const override { return 7; }
};

class ContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Container::shared().reset();
        Counted::made = 0;
    }
    void TearDown() override { Container::shared().reset(); }

    void registerCounted(Scope scope)
    {
        Container::shared().registerFactory<Service>(
            "service", [] { return std::make_shared<Counted>(); }, scope);
    }
};

TEST_F(ContainerTest, UniqueScopeMakesANewValueEveryTime)
{
    registerCounted(Scope::unique);
    auto a = Container::shared().resolve<Service>("service");
    auto b = Container::shared().resolve<Service>("service");
    EXPECT_NE(a, b);
    EXPECT_EQ(Counted::made, 2);
}

TEST_F(ContainerTest, SharedScopeKeepsTheObjectWhileSomeoneHoldsIt)
{
    registerCounted(Scope::shared);
    auto a = Container::shared().resolve<Service>("service");
    auto b = Container::shared().resolve<Service>("service");
    EXPECT_EQ(a, b);
    EXPECT_EQ(Counted::made, 1);
}

TEST_F(ContainerTest, SharedScopeMakesANewObjectOnceTheLastHolderLetsGo)
{
    registerCounted(Scope::shared);
    Container::shared().resolve<Service>("service").reset();
    auto again = Container::shared().resolve<Service>("service");
    EXPECT_EQ(Counted::made, 2);
    EXPECT_EQ(again->value(), 7);
}

TEST_F(ContainerTest, UnknownNamesAndWrongTypesAreRefused)
{
    registerCounted(Scope::unique);
    EXPECT_THROW(Container::shared().resolve<Service>("missing"), ResolutionError);
    EXPECT_THROW(Container::shared().resolve<int>("service"), ResolutionError);
}

TEST_F(ContainerTest, AFactoryMayResolveItsOwnDependencies)
{
    Container::shared().registerFactory<int>("number", [] { return std::make_shared<int>(41); });
    Container::shared().registerFactory<std::string>("text", [] {
        return std::make_shared<std::string>(std::to_string(*Container::shared().resolve<int>("number") + 1));
    });
    EXPECT_EQ(*Container::shared().resolve<std::string>("text"), "42");
}

TEST_F(ContainerTest, SharedScopeMakesOneObjectUnderConcurrentResolution)
{
    registerCounted(Scope::shared);
    std::vector<std::shared_ptr<Service>> held(16);
    std::vector<std::thread> threads;
    for (auto& slot : held)
        threads.emplace_back([&slot] { slot = Container::shared().resolve<Service>("service"); });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(Counted::made, 1);
}

TEST_F(ContainerTest, MainThreadRegistrationsGoThroughTheRunner)
{
    int runs = 0;
    Container::shared().setMainThreadRunner([&](const std::function<void()>& job) {
        ++runs;
        job();
    });
    Container::shared().registerFactory<Service>("main", [] { return std::make_shared<Counted>(); },
                                                 Scope::unique, true);
    registerCounted(Scope::unique);
    Container::shared().resolve<Service>("main");
    Container::shared().resolve<Service>("service");
    EXPECT_EQ(runs, 1);
    Container::shared().setMainThreadRunner(nullptr);
}

TEST_F(ContainerTest, InjectedResolvesAtOnceAndLazyInjectedOnFirstUse)
{
    registerCounted(Scope::unique);
    Injected<Service> eager("service");
    EXPECT_EQ(Counted::made, 1);
    LazyInjected<Service> lazy("service");
    EXPECT_EQ(Counted::made, 1);
    EXPECT_EQ(lazy->value(), 7);
    EXPECT_EQ(lazy->value(), 7);
    EXPECT_EQ(Counted::made, 2);
    EXPECT_EQ(eager->value(), 7);
}

} // namespace
} // namespace platform::di
