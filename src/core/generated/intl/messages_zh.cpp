// The Chinese message catalog: every key of the program with its Chinese text.

#include "core/generated/intl/messages_all.h"

using namespace Qt::StringLiterals;

namespace {

class MessagesZh final : public MessageLookup
{
public:
    QString localeName() const override { return u"zh"_s; }

    const QHash<QString, MessageEntry> &messages() const override
    {
        // Built on first use and kept for the life of the process.
        static const QHash<QString, MessageEntry> table = _notInlinedMessages();
        return table;
    }

private:
    static QHash<QString, MessageEntry> _notInlinedMessages()
    {
        return {
            {u"about"_s, MessageEntry(u"关于"_s)},
            {u"address"_s, MessageEntry(u"地址"_s)},
            {u"allNonLatestLogsCleared"_s, MessageEntry(u"日志文件已清除"_s)},
            {u"appDescription"_s, MessageEntry(u"Brontavi机器人协作机器人客户端软件"_s)},
            {u"appName"_s, MessageEntry(u"Kestrova"_s)},
            {u"back"_s, MessageEntry(u"上一页"_s)},
            {u"backToList"_s, MessageEntry(u"退至列表"_s)},
            {u"cancel"_s, MessageEntry(u"取消"_s)},
            {u"clearHistory"_s, MessageEntry(u"清除历史记录"_s)},
            {u"clearOldLogs"_s, MessageEntry(u"清除旧日志"_s)},
            {u"clearScreen"_s, MessageEntry(u"清屏"_s)},
            {u"close"_s, MessageEntry(u"关闭"_s)},
            {u"commonIssues"_s, MessageEntry(u"常见问题"_s)},
            {u"confirm"_s, MessageEntry(u"确认"_s)},
            {u"connect"_s, MessageEntry(u"连接"_s)},
            {u"connectable"_s, MessageEntry(u"可连接"_s)},
            {u"connecting"_s, parameterised(u"即将连接："_s)},
            {u"connectionConfirmation"_s, MessageEntry(u"确认连接"_s)},
            {u"connectionFailedContent"_s, MessageEntry(u"如果连接机器人失败，请检查：\n1. 机器人是否正常运行\n2. 网络连接是否稳定\n3. 机器人 IP 地址是否正确\n4. 查看日志以获取更多错误信息"_s)},
            {u"connectionFailedTitle"_s, MessageEntry(u"连接失败"_s)},
            {u"connectionHistory"_s, MessageEntry(u"历史记录"_s)},
            {u"connectionInterrupted"_s, MessageEntry(u"连接已中断"_s)},
            {u"connectionInterruptedError"_s, parameterised(u"机器人连接中断："_s)},
            {u"connectionTimeout"_s, MessageEntry(u"连接超时"_s)},
            {u"console"_s, MessageEntry(u"控制台"_s)},
            {u"copied"_s, MessageEntry(u"已复制"_s)},
            {u"copy"_s, MessageEntry(u"复制"_s)},
            {u"copyright"_s, MessageEntry(u"© 2026 凯斯卓瓦科技有限公司 版权所有"_s)},
            {u"developerTools"_s, MessageEntry(u"开发者工具"_s)},
            {u"deviceNotFoundContent"_s, MessageEntry(u"如果在列表中找不到您的机器人，请检查：\n1. 机器人是否已开机并正常运行\n2. 机器人与本机是否连接到同一网络\n3. 网络防火墙是否阻止了机器人发现\n4. 尝试手动输入机器人的 IP 地址进行连接"_s)},
            {u"deviceNotFoundTitle"_s, MessageEntry(u"搜索不到机器人"_s)},
            {u"deviceOccupied"_s, MessageEntry(u"该机器人已被占用，暂时无法连接"_s)},
            {u"deviceUnavailable"_s, MessageEntry(u"该机器人不可用，可能部分功能受限"_s)},
            {u"downloadLogFile"_s, MessageEntry(u"下载日志文件"_s)},
            {u"downloadNotSupported"_s, MessageEntry(u"暂不支持下载此类链接"_s)},
            {u"elements"_s, MessageEntry(u"元素"_s)},
            {u"enterIpAddress"_s, MessageEntry(u"请输入机器人 IP 地址（例如：192.168.1.1）"_s)},
            {u"errorClearingLogs"_s, parameterised(u"清除日志时发生错误 "_s)},
            {u"establishingConnection"_s, MessageEntry(u"正在建立连接..."_s)},
            {u"faq"_s, MessageEntry(u"常见问题解答"_s)},
            {u"faq1Answer"_s, MessageEntry(u"点击底部工具栏的 RSS 图标按钮，输入机器人的 IP 地址即可手动连接。"_s)},
            {u"faq1Question"_s, MessageEntry(u"如何手动连接机器人？"_s)},
            {u"faq2Answer"_s, MessageEntry(u"点击底部工具栏的翻译图标按钮，可以在中英文之间切换界面语言。"_s)},
            {u"faq2Question"_s, MessageEntry(u"如何切换语言？"_s)},
            {u"faq3Answer"_s, MessageEntry(u"点击底部工具栏的历史图标按钮，可以查看最近连接过的机器人。"_s)},
            {u"faq3Question"_s, MessageEntry(u"如何查看连接历史？"_s)},
            {u"fileDownloadComplete"_s, parameterised(u"文件下载完成："_s)},
            {u"fileDownloadFailed"_s, parameterised(u"下载过程中发生错误，请重试: "_s)},
            {u"fileFormatError"_s, MessageEntry(u"文件格式错误"_s)},
            {u"followUs"_s, MessageEntry(u"关注我们"_s)},
            {u"headers"_s, MessageEntry(u"请求头"_s)},
            {u"help"_s, MessageEntry(u"帮助"_s)},
            {u"helpOverview"_s, MessageEntry(u"帮助概述"_s)},
            {u"helpOverviewContent"_s, MessageEntry(u"本软件用于连接和控制Brontavi协作机器人。软件可自动发现局域网中的机器人，您也可以手动输入机器人的 IP 地址进行连接。"_s)},
            {u"helpOverviewTitle"_s, MessageEntry(u"使用说明"_s)},
            {u"invalidIpAddress"_s, MessageEntry(u"无效 IP 地址格式\n正确格式示例：192.168.1.1"_s)},
            {u"ipAddress"_s, MessageEntry(u"IP 地址"_s)},
            {u"lastUpdated"_s, parameterised(u"最后更新于 "_s)},
            {u"loadFailed"_s, MessageEntry(u"加载失败"_s)},
            {u"loading"_s, parameterised(u"加载中 ("_s, u"%)"_s)},
            {u"loadingFailed"_s, MessageEntry(u"加载失败，请检查网络或稍后再试"_s)},
            {u"loadingTimeout"_s, MessageEntry(u"加载超时，请检查网络或稍后再试"_s)},
            {u"logAnalysisContent"_s, MessageEntry(u"日志文件包含重要的调试信息：\n- 【INFO】 级别日志：记录正常操作流程\n- 【WARNING】 级别日志：记录潜在问题\n- 【ERROR】 级别日志：记录错误和异常\n通过分析这些日志，可以快速定位和解决问题。"_s)},
            {u"logAnalysisTitle"_s, MessageEntry(u"日志分析"_s)},
            {u"logDirectoryContent"_s, MessageEntry(u"日志文件存储目录："_s)},
            {u"logDirectoryDescription"_s, MessageEntry(u"您可以在此目录中找到详细的运行日志，便于问题排查。"_s)},
            {u"logDirectoryTitle"_s, MessageEntry(u"日志目录位置"_s)},
            {u"logFileDownloaded"_s, MessageEntry(u"日志文件已下载"_s)},
            {u"logFileDownloadedTo"_s, parameterised(u"日志文件已下载到 "_s)},
            {u"logFiles"_s, MessageEntry(u"日志文件"_s)},
            {u"logManagement"_s, MessageEntry(u"日志管理"_s)},
            {u"logViewer"_s, MessageEntry(u"查看日志"_s)},
            {u"logViewerContent"_s, MessageEntry(u"通过底部工具栏的菜单按钮可以访问日志查看器。在这里您可以：\n1. 查看当前和历史日志\n2. 下载日志文件\n3. 清理旧日志"_s)},
            {u"logViewerTitle"_s, MessageEntry(u"日志查看器"_s)},
            {u"manualConnection"_s, MessageEntry(u"手动连接"_s)},
            {u"manualDevice"_s, MessageEntry(u"手动添加"_s)},
            {u"method"_s, MessageEntry(u"请求方法"_s)},
            {u"more"_s, MessageEntry(u"更多"_s)},
            {u"name"_s, MessageEntry(u"名称"_s)},
            {u"network"_s, MessageEntry(u"网络"_s)},
            {u"noConnectionRecordsAvailable"_s, MessageEntry(u"暂无历史记录"_s)},
            {u"noDeviceFound"_s, MessageEntry(u"未搜索到机器人？"_s)},
            {u"noHtmlContent"_s, MessageEntry(u"没有 HTML 内容"_s)},
            {u"noLogFilesAvailable"_s, MessageEntry(u"没有日志文件可下载"_s)},
            {u"noLogsFound"_s, MessageEntry(u"没有找到日志文件"_s)},
            {u"occupied"_s, MessageEntry(u"被占用"_s)},
            {u"pleaseEnterIpAddress"_s, MessageEntry(u"请输入 IP 地址"_s)},
            {u"refresh"_s, MessageEntry(u"刷新页面"_s)},
            {u"requestTimeout"_s, MessageEntry(u"请求超时，请稍后再试"_s)},
            {u"requests"_s, parameterised(u"请求次数："_s)},
            {u"searchElements"_s, MessageEntry(u"搜索元素"_s)},
            {u"selectedLogFileNotFound"_s, MessageEntry(u"未找到选定的日志文件"_s)},
            {u"serverError"_s, MessageEntry(u"服务器错误"_s)},
            {u"status"_s, MessageEntry(u"状态"_s)},
            {u"statusCode"_s, MessageEntry(u"状态码"_s)},
            {u"storage"_s, MessageEntry(u"存储"_s)},
            {u"switchLanguage"_s, MessageEntry(u"Switch to English"_s)},
            {u"thirdPartyDisclaimer"_s, MessageEntry(u"第三方声明"_s)},
            {u"unableToGetDirectory"_s, MessageEntry(u"无法获取目录"_s)},
            {u"unavailable"_s, MessageEntry(u"不可用"_s)},
            {u"url"_s, MessageEntry(u"网址"_s)},
            {u"version"_s, parameterised(u"版本 "_s)},
            {u"webViewLoadError"_s, parameterised(u"WebView 加载错误 "_s)},
            {u"website"_s, MessageEntry(u"www.kestrova.example"_s)},
            {u"webviewNotLoadingContent"_s, MessageEntry(u"如果机器人控制界面无法加载，请尝试：\n1. 检查本机网络连接\n2. 刷新页面\n3. 重启机器人\n4. 检查日志中是否有相关错误信息"_s)},
            {u"webviewNotLoadingTitle"_s, MessageEntry(u"控制界面无法加载"_s)},
        };
    }
};

} // namespace

const MessageLookup &messagesZh()
{
    static const MessagesZh catalog;
    return catalog;
}
