// The rental item search on the large store: the keystroke that completes
// "mat" in filter 1 (Title) until the grid shows its first page, against
// isql-fb's first 50 rows of the same SELECT.
#include "records/ItemForm.h"
#include "searchbench.h"
#include "shell/storecontext.h"

int main(int argc, char **argv)
{
    return bench::runSearchBench(
        argc, argv,
        {QStringLiteral("item-search"), [](StoreContext &store) { return new TFItems(store); }, QStringLiteral("ma"), 't',
         QStringLiteral("select first 50 ref,location,title,rating,filmid,actors,genre,avail from inventory"
                        " where lower(title) like '%mat%' and State<1000 order by title asc")});
}
