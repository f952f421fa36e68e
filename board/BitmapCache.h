#pragma once

#include <QHash>
#include <QImage>

// Pictures kept by key and owned by the cache: a picture goes when its entry is replaced or
// removed, or when the cache goes.
template<typename TKey>
class TCustomBitmapCache
{
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    bool Contains(const TKey &AKey) const { return FItems.contains(AKey); }
    // The picture under AKey; the key must be present.
    const QImage &Value(const TKey &AKey) const
    {
        Q_ASSERT(FItems.contains(AKey));
        return *FItems.constFind(AKey);
    }
    void AddOrSetValue(const TKey &AKey, QImage ABitmap)
    {
        FItems.insert(AKey, std::move(ABitmap));
    }
    void Remove(const TKey &AKey) { FItems.remove(AKey); }
    void Clear() { FItems.clear(); }

private:
    QHash<TKey, QImage> FItems;
};
