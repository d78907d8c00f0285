/*
 * Exercises the dependency-injection container through its shared instance. Concepts and
 * static_asserts show that keys reject the wrong types at compile time. The tests cover both
 * scopes, errors for an unknown name or a name registered under another type, nested and
 * concurrent resolution, and the main-thread runner. Counted counts its constructions so each test
 * can tell how often a factory ran, and the fixture resets the container and the counter around
 * every test.
 */
#include "platform/di/Container.h"
#include "platform/di/Injected.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace platform::di {
namespace {

struct Service {
    virtual ~Service() = default;
    virtual int value() const = 0;
};

struct Counted : Service {
    // Atomic because the concurrency test constructs it from several threads.
    static inline std::atomic<int> made = 0;
    Counted() { ++made; }
    int value() const override { return 7; }
};

constexpr ServiceKey<Service> service{"service"};
constexpr ServiceKey<Service> onMainThread{"main"};
constexpr ServiceKey<Service> missing{"missing"};
// Reuses the name "service" with another type, to provoke the type-mismatch error.
constexpr ServiceKey<int> serviceAsNumber{"service"};
constexpr ServiceKey<int> number{"number"};
constexpr ServiceKey<std::string> text{"text"};

template <class Key, class Object>
concept Registrable = requires(Container& container, const Key& key, std::shared_ptr<Object> object) {
    container.registerInstance(key, object);
};
template <class Object, class Key>
concept Resolvable = requires(Container& container, const Key& key) {
    { container.resolve(key) } -> std::convertible_to<std::shared_ptr<Object>>;
};

// A key carries its type: registering or resolving anything else does not compile.
static_assert(Registrable<ServiceKey<Service>, Counted>);
static_assert(!Registrable<ServiceKey<Service>, int>);
static_assert(!Registrable<std::string, Counted>);
static_assert(Resolvable<Service, ServiceKey<Service>>);
// resolve through a Service key yields shared_ptr<Service>, which does not convert to
// shared_ptr<Counted>.
static_assert(!Resolvable<Counted, ServiceKey<Service>>);
static_assert(!Resolvable<Service, std::string>);
static_assert(std::is_constructible_v<Injected<Service>, ServiceKey<Service>>);
static_assert(!std::is_constructible_v<Injected<int>, ServiceKey<Service>>);
static_assert(!std::is_constructible_v<LazyInjected<Service>, std::string>);

class ContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The container is process-wide, so registrations from an earlier test would otherwise
        // remain.
        Container::shared().reset();
        Counted::made = 0;
    }
    void TearDown() override { Container::shared().reset(); }

    void registerCounted(Scope scope)
    {
        Container::shared().registerFactory(service, [] { return std::make_shared<Counted>(); }, scope);
    }
};

TEST_F(ContainerTest, UniqueScopeMakesANewValueEveryTime)
{
    registerCounted(Scope::unique);
    auto a = Container::shared().resolve(service);
    auto b = Container::shared().resolve(service);
    EXPECT_NE(a, b);
    EXPECT_EQ(Counted::made, 2);
}

TEST_F(ContainerTest, SharedScopeKeepsTheObjectWhileSomeoneHoldsIt)
{
    registerCounted(Scope::shared);
    auto a = Container::shared().resolve(service);
    auto b = Container::shared().resolve(service);
    EXPECT_EQ(a, b);
    EXPECT_EQ(Counted::made, 1);
}

TEST_F(ContainerTest, SharedScopeMakesANewObjectOnceTheLastHolderLetsGo)
{
    registerCounted(Scope::shared);
    // The returned object is released at once, its weak cache entry expires, and the next
    // resolution runs the factory again.
    Container::shared().resolve(service).reset();
    auto again = Container::shared().resolve(service);
    EXPECT_EQ(Counted::made, 2);
    EXPECT_EQ(again->value(), 7);
}

TEST_F(ContainerTest, UnregisteredKeysAndANameHeldByAnotherTypeAreRefused)
{
    registerCounted(Scope::unique);
    EXPECT_THROW(Container::shared().resolve(missing), ResolutionError);
    // The name exists, but it was registered for Service, so resolving it as int is refused.
    EXPECT_THROW(Container::shared().resolve(serviceAsNumber), ResolutionError);
}

TEST_F(ContainerTest, AFactoryMayResolveItsOwnDependencies)
{
    Container::shared().registerFactory(number, [] { return std::make_shared<int>(41); });
    Container::shared().registerFactory(text, [] {
        // The nested resolve takes the same recursive lock on the same thread, so it does not
        // deadlock.
        return std::make_shared<std::string>(std::to_string(*Container::shared().resolve(number) + 1));
    });
    EXPECT_EQ(*Container::shared().resolve(text), "42");
}

TEST_F(ContainerTest, SharedScopeMakesOneObjectUnderConcurrentResolution)
{
    registerCounted(Scope::shared);
    std::vector<std::shared_ptr<Service>> held(16);
    std::vector<std::thread> threads;
    for (auto& slot : held)
        threads.emplace_back([&slot] { slot = Container::shared().resolve(service); });
    for (auto& thread : threads)
        thread.join();
    // The lock is held across the factory call, and every slot keeps the object alive, so all
    // sixteen threads get the same single object.
    EXPECT_EQ(Counted::made, 1);
}

TEST_F(ContainerTest, MainThreadRegistrationsGoThroughTheRunner)
{
    int runs = 0;
    Container::shared().setMainThreadRunner([&](const std::function<void()>& job) {
        ++runs;
        job();
    });
    Container::shared().registerFactory(onMainThread, [] { return std::make_shared<Counted>(); }, Scope::unique, true);
    registerCounted(Scope::unique);
    Container::shared().resolve(onMainThread);
    Container::shared().resolve(service);
    // Only the registration marked for the main thread goes through the runner; the ordinary one
    // is made directly.
    EXPECT_EQ(runs, 1);
    // Cleared because reset keeps the runner, and later tests would otherwise call a lambda
    // holding a reference to this test's local runs.
    Container::shared().setMainThreadRunner(nullptr);
}

TEST_F(ContainerTest, InjectedResolvesAtOnceAndLazyInjectedOnFirstUse)
{
    registerCounted(Scope::unique);
    Injected<Service> eager(service);
    EXPECT_EQ(Counted::made, 1);
    LazyInjected<Service> lazy(service);
    // Constructing the lazy holder has not resolved anything yet.
    EXPECT_EQ(Counted::made, 1);
    EXPECT_EQ(lazy->value(), 7);
    EXPECT_EQ(lazy->value(), 7);
    // Two constructions in all: one for the eager holder and one for the lazy holder's first use,
    // which its second use reuses.
    EXPECT_EQ(Counted::made, 2);
    EXPECT_EQ(eager->value(), 7);
}

} // namespace
} // namespace platform::di
