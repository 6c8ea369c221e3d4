<?xml version="1.0" encoding="UTF-8"?>
<!-- Renders a product catalog as one HTML page: a summary per category
     (Muenchian grouping on a key), every category's products sorted by
     price, a vendor index, prices through format-number and links and
     classes through attribute value templates. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <xsl:key name="by-category" match="product" use="@category"/>
  <xsl:key name="by-vendor" match="product" use="@vendor"/>

  <xsl:decimal-format name="eu" decimal-separator="," grouping-separator="."/>

  <xsl:variable name="firsts"
      select="/catalog/product[generate-id() = generate-id(key('by-category', @category)[1])]"/>

  <xsl:template match="/catalog">
    <html lang="en">
      <head>
        <title><xsl:value-of select="@name"/></title>
        <style>td.num { text-align: right } tr.low td { color: #a00 }</style>
      </head>
      <body>
        <h1><xsl:value-of select="@name"/> (<xsl:value-of select="count(product)"/> products)</h1>
        <table class="summary">
          <tr><th>Category</th><th>Products</th><th>Average price</th><th>Stock</th></tr>
          <xsl:for-each select="$firsts">
            <xsl:sort select="@category"/>
            <xsl:variable name="group" select="key('by-category', @category)"/>
            <tr>
              <td><a href="#cat-{translate(@category, ' ', '-')}"><xsl:value-of select="@category"/></a></td>
              <td class="num"><xsl:value-of select="count($group)"/></td>
              <td class="num"><xsl:value-of select="format-number(sum($group/price) div count($group), '#.##0,00', 'eu')"/></td>
              <td class="num"><xsl:value-of select="format-number(sum($group/@stock), '#,##0')"/></td>
            </tr>
          </xsl:for-each>
        </table>
        <xsl:for-each select="$firsts">
          <xsl:sort select="@category"/>
          <h2 id="cat-{translate(@category, ' ', '-')}"><xsl:value-of select="@category"/></h2>
          <table class="products">
            <xsl:for-each select="key('by-category', @category)">
              <xsl:sort select="price" data-type="number" order="descending"/>
              <xsl:sort select="name"/>
              <tr id="{@sku}" class="{substring('low', 1, 3 * (@stock &lt; 100))}">
                <td><a href="products/{@sku}.html" title="{name} by {@vendor}"><xsl:value-of select="name"/></a></td>
                <td><xsl:value-of select="@vendor"/> (<xsl:value-of select="origin/@country"/>)</td>
                <td class="num"><xsl:value-of select="format-number(price, '#,##0.00')"/> <xsl:value-of select="/catalog/@currency"/></td>
                <td class="num"><xsl:value-of select="format-number(rating, '0.0')"/>/5 (<xsl:value-of select="format-number(rating/@votes, '#,##0')"/>)</td>
                <td><xsl:value-of select="description"/></td>
              </tr>
            </xsl:for-each>
          </table>
        </xsl:for-each>
        <h2 id="vendors">Vendors</h2>
        <ul>
          <xsl:for-each select="product[count(. | key('by-vendor', @vendor)[1]) = 1]">
            <xsl:sort select="@vendor"/>
            <xsl:variable name="items" select="key('by-vendor', @vendor)"/>
            <li data-count="{count($items)}">
              <xsl:value-of select="@vendor"/>: <xsl:value-of select="count($items)"/> products, from
              <xsl:for-each select="$items">
                <xsl:sort select="price" data-type="number"/>
                <xsl:if test="position() = 1"><xsl:value-of select="format-number(price, '#,##0.00')"/></xsl:if>
              </xsl:for-each>
            </li>
          </xsl:for-each>
        </ul>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
