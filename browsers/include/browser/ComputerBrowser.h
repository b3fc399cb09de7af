#ifndef TESSALINE_COMPUTER_BROWSER_H
#define TESSALINE_COMPUTER_BROWSER_H
/* The computer-browser plug-in's interface: the four functions a browser
 * exports and the host calls, once each, in this order: Init, GetList,
 * GetName, Free. Texts are UTF-8 and belong to the browser until Free. Plain
 * C, so that a browser need not be written in C++. */

#ifdef __cplusplus
extern "C" {
#endif

/* A new browser; null when it cannot run. */
void* ComputerBrowserInit(void);
/* The rows it found, each "SOURCE,COMPUTER,IP" ended by CR LF; may block. */
const char* ComputerBrowserGetList(void* pHandle);
/* The browser's name; the host loads only a browser with all four. */
const char* ComputerBrowserGetName(void* pHandle);
/* Frees the browser and every text it handed out. */
void ComputerBrowserFree(void* pHandle);

#ifdef __cplusplus
}
#endif

#define COMPUTER_BROWSER_INIT "ComputerBrowserInit"
#define COMPUTER_BROWSER_GET_LIST "ComputerBrowserGetList"
#define COMPUTER_BROWSER_GET_NAME "ComputerBrowserGetName"
#define COMPUTER_BROWSER_FREE "ComputerBrowserFree"

/* The header the browsing screen puts above the rows of every browser, and
 * the names of its columns. */
#define COMPUTER_BROWSER_HEADER "SOURCE,COMPUTER,IP\r\n"
#define COMPUTER_BROWSER_COLUMN_SOURCE "SOURCE"
#define COMPUTER_BROWSER_COLUMN_COMPUTER "COMPUTER"
#define COMPUTER_BROWSER_COLUMN_IP "IP"
#define COMPUTER_BROWSER_LINE_END "\r\n"

#endif
