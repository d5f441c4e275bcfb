// Filling the profile drop list and the macro list with many entries, as the panels do after reading a
// long list file: each entry is one label element added at the end. The time per entry stays the same
// however long the list is (linear fill); the complexity fit of each benchmark says so.

#include "dui/Combo.h"
#include "dui/Container.h"
#include "dui/List.h"
#include "dui/ListElement.h"
#include "dui/PaintManager.h"
#include "dui/testing/UiTestHarness.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace dui;

namespace {

template <typename ListType>
void Fill(benchmark::State& state)
{
    dui::testing::EnsureApplication();
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CPaintManagerUI pm;
        auto* root = new CContainerUI;
        auto* list = new ListType;
        root->Add(list);
        pm.AttachDialog(root);
        for (int i = 0; i < count; ++i) {
            auto* item = new CListLabelElementUI;
            item->SetText("profile" + std::to_string(i));
            list->Add(item);
        }
        benchmark::DoNotOptimize(list->GetCount());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FillCombo(benchmark::State& state)
{
    Fill<CComboUI>(state);
}
BENCHMARK(BM_FillCombo)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_FillList(benchmark::State& state)
{
    Fill<CListUI>(state);
}
BENCHMARK(BM_FillList)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

BENCHMARK_MAIN();
