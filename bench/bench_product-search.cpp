// The product search on the large store: the keystroke that completes "mat"
// in filter 1 (Name) until the grid shows its first page, against isql-fb's
// first 50 rows of the same SELECT.
#include "records/pitemselect.h"
#include "searchbench.h"
#include "shell/storecontext.h"

int main(int argc, char **argv)
{
    return bench::runSearchBench(
        argc, argv,
        {QStringLiteral("product-search"), [](StoreContext &store) { return new TFProds(store); }, QStringLiteral("ma"), 't',
         QStringLiteral("select first 50 id,name,prodid,category,supplier,stocklevel from products"
                        " where lower(name) like '%mat%' order by name asc")});
}
