/*
 * Defines the shared variables and the one function that empties them together.
 */
#include "state/shared_state.h"

QByteArray gsTextFile;
QByteArray gsTextTitle;
QByteArray gsDiskImage;
QByteArray gsDiskTitle;
QByteArray gsReadmeOrv;
QByteArray gsReadmeTxt;
QByteArray gsReadmeAdd;
QByteArray gsPlanningGuide;
QByteArray gsUsingLVM;
QByteArray gsDisk0;
QByteArray gsDisk1;
QByteArray gsDisk2;
QByteArray gsDiskWriter;

void clearSharedState()
{
    // The list is kept by hand: a variable added above but not here would keep its old value.
    for (QByteArray* variable :
         {&gsTextFile, &gsTextTitle, &gsDiskImage, &gsDiskTitle, &gsReadmeOrv, &gsReadmeTxt, &gsReadmeAdd,
          &gsPlanningGuide, &gsUsingLVM, &gsDisk0, &gsDisk1, &gsDisk2, &gsDiskWriter})
        variable->clear();
}
