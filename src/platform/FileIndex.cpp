#include "platform/FileIndex.h"

namespace FileIndex {

namespace {

// Without an index every query has finished gathering, with no results.
class EmptyQuery final : public Query {
public:
    bool isGathered() const override { return true; }
    void wait(std::chrono::milliseconds) override {}
    void stop() override {}
    QList<QVariant> results() const override { return {}; }
};

} // namespace

Reader systemReader()
{
    return [](const Request&) -> std::unique_ptr<Query> { return std::make_unique<EmptyQuery>(); };
}

} // namespace FileIndex
