// Work contexts follow work onto RunAndWait's worker, on the window's thread and off it.
#include "common/workcontext.h"
#include "common/wait.h"

#include <gtest/gtest.h>

#include <thread>

namespace tonalith {
namespace {

struct Tag final : WorkContext {
    explicit Tag(int n) : number(n) {}
    int number;
};

int CurrentTag() {
    const auto tag = std::dynamic_pointer_cast<Tag>(CurrentWorkContext());
    return tag ? tag->number : 0;
}

TEST(WorkContext, FollowsTheWorkAndIsRestored) {
    auto check = [] {
        EXPECT_EQ(CurrentTag(), 0);
        {
            const ScopedWorkContext outer(std::make_shared<Tag>(1));
            int seen = -1, nested = -1;
            RunAndWait([&] {
                seen = CurrentTag();
                const ScopedWorkContext inner(std::make_shared<Tag>(2));
                RunAndWait([&] { nested = CurrentTag(); });
            });
            EXPECT_EQ(seen, 1);
            EXPECT_EQ(nested, 2);
            EXPECT_EQ(CurrentTag(), 1);
            // A failure still reaches the caller, in its own context.
            EXPECT_THROW(RunAndWait([] { throw std::runtime_error("x"); }), std::runtime_error);
            EXPECT_EQ(CurrentTag(), 1);
        }
        EXPECT_EQ(CurrentTag(), 0);
    };
    check();                    // the window's thread
    std::thread(check).join();  // a work thread of its own, as the command-line tool runs them
}

}  // namespace
}  // namespace tonalith
