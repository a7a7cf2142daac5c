// Catching download links in the document of the window {{WIN}}: a link is
// a download link when it has an address and a download name (the download
// property, or else the attribute). The anchors' click() and a click
// listener in the capture phase hand such links to handleDownload instead
// of following them.
function downloadNameOf(anchor) {
  return anchor.download || anchor.getAttribute('download') || '';
}

function isDownloadLink(anchor) {
  return !!anchor.href && !!downloadNameOf(anchor);
}

var originalClick = {{WIN}}.HTMLAnchorElement.prototype.click;
{{WIN}}.HTMLAnchorElement.prototype.click = function () {
  if (isDownloadLink(this)) {
    handleDownload(this.href, downloadNameOf(this));
    return;
  }
  return originalClick.call(this);
};

// A click anywhere inside a download link counts as a click on the link.
{{WIN}}.document.addEventListener('click', function (event) {
  var node = event.target;
  while (node && node.tagName !== 'A') {
    node = node.parentElement;
  }
  if (node && isDownloadLink(node)) {
    event.preventDefault();
    event.stopPropagation();
    event.stopImmediatePropagation();
    handleDownload(node.href, downloadNameOf(node));
  }
}, true);
