#include "appconfig/VorbexNews.h"

#include "appconfig/AppsGridNews.h"

namespace zolto {

VXNews& VorbexNews::sharedNews()
{
    if (!VXNews::hasSharedNews())
        VXNews::setSharedNews(std::make_shared<VorbexNews>());
    VXNews& news = VXNews::sharedNews();
    news.attachToGrid(AppsGridNews::sharedAppsGridNews());
    return news;
}

}
