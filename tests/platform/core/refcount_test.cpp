/*
 * Checks that Zolvex intrusive reference counting deletes an object once, on its last release,
 * through pointers to the class or to the interface, and that copies made concurrently from
 * several threads leave the count balanced.
 */
#include <Zolvex/RefCount>

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

struct Counted : Zolvex::IRefCountable, Zolvex::RefCountImpl
{
    explicit Counted(int* deaths) : m_deaths(deaths) {}
    // Counts deletions through a pointer, so the test can see the count after the object is gone.
    ~Counted() override { ++*m_deaths; }
    ZOLVEX_IMPLEMENT_REFCOUNT
    int* m_deaths;
};

} // namespace

TEST(RefCount, LastReleaseDeletesOnce)
{
    int deaths = 0;
    {
        boost::intrusive_ptr<Counted> a(new Counted(&deaths));
        boost::intrusive_ptr<Zolvex::IRefCountable> b = a;
        EXPECT_EQ(a->GetRefCount(), 2);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(RefCount, ConcurrentCopiesKeepCount)
{
    int deaths = 0;
    boost::intrusive_ptr<Counted> p(new Counted(&deaths));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([p] {
            for (int i = 0; i < 10000; ++i) {
                boost::intrusive_ptr<Counted> copy = p;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(p->GetRefCount(), 1);
    p.reset();
    EXPECT_EQ(deaths, 1);
}
