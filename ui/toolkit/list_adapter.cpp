/*
 * Makes rows through the replaceable factory and turns the notify calls into signals, which
 * cListView connects to when it is given the adapter.
 */
#include "ui/toolkit/list_adapter.h"

#include <utility>

cListAdapter::cListAdapter(QObject* parent) : QObject(parent) {}

QWidget* cListAdapter::createRow() {
    return rowFactory_ ? rowFactory_() : new QWidget();
}

void cListAdapter::setRowFactory(tRowFactory factory) {
    rowFactory_ = std::move(factory);
}

void cListAdapter::notifyDataSetChanged() {
    emit dataSetChanged();
}

void cListAdapter::notifyItemChanged(int position) {
    emit itemChanged(position);
}

void cListAdapter::notifyInvalidated() {
    emit invalidated();
}
