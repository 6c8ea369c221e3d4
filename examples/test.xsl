<?xml version="1.0" encoding="UTF-8"?>
<!-- Renders a reading list as an HTML page: one table row per book, sorted
     by year, with a summary line under the table. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"
              doctype-public="-//W3C//DTD HTML 4.01//EN"
              doctype-system="http://www.w3.org/TR/html4/strict.dtd"/>

  <xsl:template match="/library">
    <html lang="en">
      <head>
        <title><xsl:value-of select="@name"/></title>
        <style type="text/css">
          table { border-collapse: collapse; }
          th, td { border: 1px solid #999; padding: 0.25em 0.75em; }
          td.number { text-align: right; }
          tr.read td { color: #666; }
        </style>
      </head>
      <body>
        <h1><xsl:value-of select="@name"/></h1>
        <table>
          <tr>
            <th>Year</th>
            <th>Title</th>
            <th>Author</th>
            <th>Genre</th>
            <th>Pages</th>
            <th>Status</th>
          </tr>
          <xsl:apply-templates select="book">
            <xsl:sort select="@year" data-type="number"/>
          </xsl:apply-templates>
        </table>
        <p>
          <xsl:value-of select="concat(count(book), ' books, ',
                                       format-number(sum(book/@pages), '#,##0'), ' pages; ',
                                       count(book[status = 'read']), ' read so far.')"/>
        </p>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="book">
    <tr id="{@id}" class="{status}">
      <td class="number"><xsl:value-of select="@year"/></td>
      <td><xsl:value-of select="title"/></td>
      <td><xsl:value-of select="author"/></td>
      <td><xsl:value-of select="genre"/></td>
      <td class="number"><xsl:value-of select="@pages"/></td>
      <td><xsl:value-of select="status"/></td>
    </tr>
  </xsl:template>
</xsl:stylesheet>
